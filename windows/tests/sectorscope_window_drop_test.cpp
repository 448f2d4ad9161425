// The analyser's real Win32 window in this process (under Wine in CI): drops, Cyrillic names end to
// end, the message boxes and Save as.
#include "windows/tests/sectorscope_window_test.h"

namespace windowtest {

// Two samples are dropped at once and the report must equal the core's report on the first path
// alone, so the second name is ignored. The memo must end up scrolled to its end with the caret
// there.
void DropHandlesTheFirstNameAndEndsInView() {
    currentCase = "a drop";
    const auto image = Sample("fdi-sample.fdi", "disk.fdi");
    const auto other = Sample("td-compressed.td0", "other.td0");
    TFormMain form(sectorscope::helptext);
    form.FormCreate({});
    ShowWindow(form.Handle(), SW_SHOW);
    Drop(form.Handle(), {image, other});
    CHECK(Text(form.Memo1) == CoreReport(image));
    CHECK(CaretAtEnd(form.Memo1));
    CHECK(EndInView(form.Memo1));
    // The first visible line is counted from zero, so a value above 0 means the text really
    // scrolled. A report short enough to fit would pass the two checks above without any
    // scrolling.
    CHECK(SendMessageW(form.Memo1, EM_GETFIRSTVISIBLELINE, 0, 0) > 0);
    CHECK(StatusText(form) == L"   disk.fdi");
    CHECK(HintText(form.StatusHint, form.StatusBar1) == L"disk.fdi");
    CHECK(HasVisibleStyle(form.ProgressBar1));
    // No log was asked for in this case, so the drop must not leave one beside the image.
    CHECK(!common::FileExists(File("disk.log")));

    // A file too small for an image changes nothing.
    imagebuilder::WriteFile(File("tiny.fdi"), imagebuilder::Bytes(33, 'F'));
    // The 33-byte file comes first and a good image second. An unchanged memo shows that the
    // second name is not tried when the first one fails.
    const std::wstring before = Text(form.Memo1);
    Drop(form.Handle(), {File("tiny.fdi"), other});
    CHECK(Text(form.Memo1) == before);
}

void CyrillicNamesEndToEnd() {
    currentCase = "Cyrillic names";
    // The name is spelled as UTF-8 bytes, two for each of the five letters, so it does not depend
    // on how the compiler reads the source.
    const std::string name = "\xD0\x9E\xD0\xB1\xD1\x80\xD0\xB0\xD0\xB7"; // "Образ"
    const auto image = Sample("fdi-sample.fdi", name + ".fdi");
    // Kept now because the image is overwritten further down and must come back byte for byte.
    const std::string original = ReadBytes(image);
    TFormMain form(sectorscope::helptext);
    form.FormCreate({});
    // Both wishes are set before the drop, since that drop has to write the .log and the .xdi
    // which the last step reads back.
    form.SetLogWanted(true);
    form.SetDumpWanted(true);
    Drop(form.Handle(), {image});
    CHECK(Contains(Text(form.Memo1), L"Analyze file: " + Wide(image)));
    CHECK(StatusText(form) == L"   " + Wide(name) + L".fdi");
    const std::wstring logName = Wide(File(name + ".log"));
    CHECK(GetFileAttributesW(logName.c_str()) != INVALID_FILE_ATTRIBUTES);
    CHECK(GetFileAttributesW(Wide(File(name + ".xdi")).c_str()) != INVALID_FILE_ATTRIBUTES);
    // The expected log is every report line followed by CR LF, the last one included, so a missing
    // final line end fails the comparison.
    std::string saved;
    for (std::size_t i = 0; i < form.Report().Count(); ++i)
        saved += std::string(form.Report().Line(i)) + "\r\n";
    CHECK(ReadBytes(File(name + ".log")) == saved);

    // The log and its dump give the image back, replacing the file of that name.
    imagebuilder::WriteFile(image, imagebuilder::Bytes(64, 'x'));
    Drop(form.Handle(), {File(name + ".log")});
    CHECK(ReadBytes(image) == original);
    CHECK(Contains(Text(form.Memo1), Wide(File(name + ".xdi")) + L" - OK!"));
}

void ErrorBoxesAreCentredOverTheWindow() {
    currentCase = "error boxes";
    const auto image = Sample("fdi-sample.fdi", "locked.fdi");
    // Another program holds the file open for itself alone.
    HANDLE lock =
        CreateFileW(Wide(image).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    // Share mode 0 refuses any other open while this handle lives, even from the same process, so
    // both forms below fail to read the image.
    CHECK(lock != INVALID_HANDLE_VALUE);
    {
        TFormMain form(sectorscope::helptext);
        // Set up before FormCreate, because the box appears inside that call and is already
        // counted on the line after it.
        BoxCloser boxes;
        form.FormCreate({image});
        CHECK_EQ(boxes.Seen().count, 1);
        CHECK(Contains(boxes.Seen().text, Wide(image)));
        CHECK(Contains(boxes.Seen().text, L"cannot open for reading"));
        CHECK(boxes.Seen().owner == form.Handle());
        RECT window{};
        GetWindowRect(form.Handle(), &window);
        CHECK(CentredOver(boxes.Seen().rect, window));
        CHECK(Text(form.Memo1) == Shown(sectorscope::helptext));
    }
    {
        TFormMain form(sectorscope::helptext);
        form.FormCreate({});
        // Moves the window to 10, 20 and keeps its size, so that the box is measured against a
        // place the test chose.
        SetWindowPos(form.Handle(), nullptr, 10, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        ShowWindow(form.Handle(), SW_SHOW);
        BoxCloser boxes;
        Drop(form.Handle(), {image});
        CHECK_EQ(boxes.Seen().count, 1);
        RECT window{};
        GetWindowRect(form.Handle(), &window);
        CHECK(CentredOver(boxes.Seen().rect, window));
    }
    CloseHandle(lock);
}

// Offered after a complete analysis only: the dialog's choice is written, the status says what
// was lost, a box lists it, and the report stays.
void SaveAsWritesTheChosenFormat() {
    currentCase = "save as";
    const std::string image = File("save.td0");
    // The comment "Games" is what EDSK cannot hold: its 5 letters are the "5 bytes" in the box and
    // the "1 kind lost" in the status.
    imagebuilder::WriteFile(image, imagebuilder::FindGenerator("td0")->build(imagebuilder::Params(
                                       {{"cylinders", "2"}, {"comment", "Games"}})));
    const auto unknown = Sample("korvet-sample.img", "save.bin");
    TFormMain form(sectorscope::helptext);
    form.FormCreate({});
    ShowWindow(form.Handle(), SW_SHOW);
    CHECK(!IsWindowEnabled(form.Button1));
    Drop(form.Handle(), {image});
    CHECK(IsWindowEnabled(form.Button1));
    const std::wstring report = Text(form.Memo1);
    std::string proposed;
    std::size_t chosen = 0;
    // Stands in for the system dialog. It returns a name without an extension, and the form adds
    // the one for the filter: 0 gives copy.dsk, 1 gives copy.fdi. As chosen is captured by
    // reference, setting it later changes the answer.
    form.SaveDialog = [&](const std::string& name, std::size_t& filter) {
        proposed = name;
        filter = chosen;
        return File("copy");
    };
    {
        BoxCloser boxes;
        SendMessageW(form.Handle(), WM_COMMAND,
                     MAKEWPARAM(sectorscope::win32::IdButton1, BN_CLICKED),
                     reinterpret_cast<LPARAM>(form.Button1));
        CHECK(proposed == File("save.dsk"));
        CHECK(common::FileExists(File("copy.dsk")));
        CHECK(HintText(form.StatusHint, form.StatusBar1) ==
              L"Saved as EDSK: copy.dsk - 1 kind lost");
        CHECK_EQ(boxes.Seen().count, 1);
        CHECK(Contains(boxes.Seen().text, L"comment dropped (EDSK has no place for 5 bytes)"));
    }
    CHECK(Text(form.Memo1) == report);
    chosen = 1;
    {
        BoxCloser boxes;
        // The handler is called directly this time; the first save went through the WM_COMMAND
        // that a pressed button sends.
        form.Button1Click();
        CHECK(common::FileExists(File("copy.fdi")));
        CHECK(HintText(form.StatusHint, form.StatusBar1) ==
              L"Saved as FDI: copy.fdi - nothing lost");
        CHECK_EQ(boxes.Seen().count, 0);
    }
    // The button was enabled by the earlier image, so this drop must turn it off again.
    Drop(form.Handle(), {unknown});
    CHECK(!IsWindowEnabled(form.Button1));
}

} // namespace windowtest
