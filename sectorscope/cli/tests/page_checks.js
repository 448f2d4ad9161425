// Appended to a copy of a generated page by html_page_test.cpp: drives the page as
// a reader would and writes what it saw into <pre id="checks">, one "name=value" a
// line, for the test to read from the DOM that headless Chromium dumps.
(function () {
  "use strict";
  var out = [];
  function put(name, value) { out.push(name + "=" + value); }
  function visible() {
    return Array.prototype.filter.call(document.querySelectorAll("#rows tr"), function (tr) {
      return !tr.hidden;
    });
  }
  function firstName() { return visible()[0].querySelector("a").textContent; }
  function setFilter(id, value) {
    var e = document.getElementById(id);
    e.value = value;
    e.dispatchEvent(new Event("input"));
  }
  function sortButton(title) {
    return Array.prototype.filter.call(document.querySelectorAll("#heads button"), function (b) {
      return b.textContent === title;
    })[0];
  }
  function finish() {
    var pre = document.createElement("pre");
    pre.id = "checks";
    pre.textContent = out.join("\n") + "\nend=1\n";
    document.body.appendChild(pre);
  }
  put("ready", document.documentElement.getAttribute("data-ready"));
  put("rows", document.querySelectorAll("#rows tr").length);
  put("scripts", document.scripts.length);
  put("nothing", document.getElementById("nothing").hidden ? "hidden" : document.getElementById("nothing").textContent);
  put("totals", document.getElementById("totals").textContent);
  if (!document.querySelectorAll("#rows tr").length) return finish();

  put("names", Array.prototype.map.call(document.querySelectorAll("#rows a"), function (a) {
    return a.textContent;
  }).join("|"));
  sortButton("file").click();
  put("file-ascending", firstName());
  sortButton("file").click();
  put("file-descending", firstName());
  put("file-sort", document.querySelector("#heads th").getAttribute("aria-sort"));
  sortButton("sectors").click();
  sortButton("sectors").click();
  put("most-sectors", firstName());
  sortButton("map").click();
  put("worst-map", firstName());

  setFilter("fo", "stopped");
  put("outcome-stopped", visible().length);
  setFilter("fo", "");
  setFilter("ff", "td0");
  put("format-td0", visible().length);
  setFilter("ff", "");
  var crc = Array.prototype.filter.call(document.querySelectorAll("#fs option"), function (o) {
    return o.textContent === "CRC error";
  })[0];
  setFilter("fs", crc.value);
  put("state-crc", visible().map(function (tr) { return tr.querySelector("a").textContent; }).join("|"));
  setFilter("fs", "");
  setFilter("q", "STATES");
  put("text-states", visible().length);
  setFilter("q", "");
  put("all-again", visible().length);

  put("heads", Array.prototype.map.call(document.querySelectorAll("#heads button"), function (b) {
    return b.textContent;
  }).join("|"));
  // With the files read: the images whose disks hold damaged files, and the first of them
  // is the one whose detail view opens below.
  var damagedFilter = document.getElementById("fdl");
  put("damaged-filter", damagedFilter.hidden ? "hidden" : "shown");
  if (!damagedFilter.hidden) {
    setFilter("q", "GAME.C");
    put("text-file-name", visible().length);
    setFilter("q", "");
    var box = document.getElementById("fdm");
    box.checked = true;
    box.dispatchEvent(new Event("change"));
    put("damaged-only", visible().map(function (tr) { return tr.querySelector("a").textContent; }).join("|"));
  }

  // The detail view opens from the row's link and its link leads back.
  var link = visible()[0].querySelector("a");
  var name = link.textContent;
  link.click();
  setTimeout(function () {
    put("detail-open", !document.getElementById("detail").hidden && document.getElementById("list").hidden);
    put("detail-name", document.getElementById("dname").textContent === name);
    put("detail-cells", document.querySelectorAll("#dmap svg rect[fill]").length);
    put("detail-lines", document.querySelectorAll("#dlines pre").length);
    put("detail-of", name);
    put("detail-files", document.getElementById("dfiles").hidden ? "hidden" :
      Array.prototype.map.call(document.querySelectorAll("#dft tbody tr"), function (tr) {
        return Array.prototype.map.call(tr.cells, function (td) { return td.textContent; }).join(";");
      }).join("|"));
    put("detail-file-system", document.getElementById("dfsys").textContent);
    put("detail-markup", document.querySelectorAll("#dft i, #dft b, #dft script").length);
    put("detail-crc-cells", Array.prototype.filter.call(document.querySelectorAll("#dmap svg rect title"), function (t) {
      return t.textContent.indexOf("CRC error") >= 0;
    }).length);
    // Two cells drawn at one place hide one of them (a track the image holds twice).
    var at = {}, stacked = 0;
    Array.prototype.forEach.call(document.querySelectorAll("#dmap svg > rect"), function (r) {
      var key = r.getAttribute("x") + "," + r.getAttribute("y");
      if (at[key]) ++stacked;
      at[key] = true;
    });
    put("detail-stacked", stacked);
    put("detail-drawn", document.querySelectorAll("#dmap svg > rect").length);
    document.getElementById("back").click();
    setTimeout(function () {
      put("back-to-list", document.getElementById("detail").hidden && !document.getElementById("list").hidden);
      put("focus-on-row", document.activeElement === link);
      finish();
    }, 50);
  }, 50);
})();
