/*
 * Turns key=value arguments into disk images: Params holds the pairs as text, and a table ties a
 * generator's name to its help and to the function that takes those Params and returns the image's
 * bytes. A caller parses the arguments, looks the name up with FindGenerator and calls build on
 * the result. Numbers are converted when a builder asks for them, so a malformed one surfaces
 * during the build and not in Parse. Samples pairs names from the same table with ready-made
 * parameters.
 */
#include "generators.h"

#include <stdexcept>

#include "cpm.h"
#include "dsk.h"
#include "fat12_disk.h"
#include "fdi.h"
#include "korvet.h"
#include "td0.h"
#include "trdos_disk.h"

namespace imagebuilder {

// Splits at the first '=', so comment=a=b stores "a=b" under comment. An empty value is accepted,
// an empty key is not, and a repeated key keeps its last value.
Params Params::Parse(const std::vector<std::string>& arguments) {
    Params params;
    for (const auto& argument : arguments) {
        const auto eq = argument.find('=');
        if (eq == std::string::npos || eq == 0)
            throw std::invalid_argument("expected key=value, got \"" + argument + "\"");
        params.values_[argument.substr(0, eq)] = argument.substr(eq + 1);
    }
    return params;
}

// The fallback stands in for an absent key only: label= gives an empty string, not the fallback.
std::string Params::Text(const std::string& key, const std::string& fallback) const {
    const auto it = values_.find(key);
    return it == values_.end() ? fallback : it->second;
}

long long Params::Int(const std::string& key, long long fallback) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    std::size_t used = 0;
    // Base 0 lets std::stoll pick the base from the prefix, which also makes a leading zero octal:
    // 0x10 is 16, 10 is 10 and 010 is 8. An empty or non-numeric value throws
    // std::invalid_argument, one too large for long long std::out_of_range.
    const long long value = std::stoll(it->second, &used, 0);
    // std::stoll stops quietly at the first character it can't use, so 12k would pass as 12
    // without this check.
    if (used != it->second.size())
        throw std::invalid_argument("not a number for " + key + ": " + it->second);
    return value;
}

// Overwrites an existing value and returns the object, so calls can be chained.
Params& Params::Set(const std::string& key, const std::string& value) {
    values_[key] = value;
    return *this;
}

namespace {

// Any bytes: for files of no known format.
Bytes BuildRaw(const Params& params) {
    ByteWriter out;
    out.Text(params.Text("text"));
    const auto size = static_cast<std::size_t>(params.Int("size", 0));
    // The size is a minimum: longer text is kept whole. With text=AB size=5 fill=0x2E the result
    // is AB followed by three 0x2E bytes.
    if (out.Size() < size)
        out.Fill(size - out.Size(), static_cast<std::uint8_t>(params.Int("fill", 0)));
    return out.Data();
}

} // namespace

const std::vector<Generator>& Generators() {
    // Built on the first call and kept until the program ends, so pointers into it stay valid. The
    // help strings restate keys and defaults that the builders read for themselves, so a change to
    // a builder's keys needs a matching change here.
    static const std::vector<Generator> generators = {
        {"raw", "text=BYTES size=N fill=B: the text, then fill bytes up to size", BuildRaw},
        {"korvet",
         "len= den= sec= trk= spt= bsh= blm= exm= dsm= drm= al= cks= off= lead=TEXT "
         "checksum=right|wrong sum=N size=N fill=B files=A.TXT,B.COM: a Korvet CP/M disk",
         BuildKorvet},
        {"korvet-fdi",
         "the korvet keys, then datastart=N length=N signature=TEXT: that disk inside an FDI "
         "image",
         BuildKorvetFdi},
        {"cpm",
         "format=korvet|cpcdata|cpcsys|cpcibm|plus3|pcw container=raw|fdi|dsk|edsk "
         "files=NAME.EXT:SIZE[:USER[:rsa]],... damage=NAME.EXT:crc|deleted|missing[:RECORD],... "
         "cylinders= heads= seclen= sectors= firstid= boottracks= blocksize= dirblocks= skew= "
         "interleave= lead=TEXT: a CP/M file system holding those files (pattern bytes from "
         "each name, whole records)",
         BuildCpm},
        {"fdi",
         "cylinders= heads= sectors= n= firstid= interleave= equalids= flags= wp= comment= extra= "
         "empty=TRACK gap= truncate=: an FDI image",
         BuildFdiFromParams},
        {"fdi-worn",
         "an 80-cylinder double-sided FDI image as a worn, protected disk looks: CRC errors, "
         "deleted data, a repeated id, an 8 KB sector, unformatted last cylinders",
         BuildWornFdi},
        {"dsk",
         "tracks=40 sides=1 sectors=9 side1sectors= size=2 codes=N,.. ids=C1,.. first=0xC1 "
         "badsig=g,.. cids=C,.. hid=H gap3= filler= tracksize= creator= signature= (\\r \\n \\xHH "
         "escapes) seed=: "
         "plain CPCEMU image",
         BuildDsk},
        {"edsk",
         "as dsk, and unformatted=g,.. rate=1 mode=2 reallen= reallens=L,..: extended image, "
         "each sector's data as long as its actual length, track sizes "
         "fitted to each track",
         BuildEdsk},
        {"td0",
         "cylinders=40 heads=2 sectors=9 n=2 encoding=-1|0|1|2|3 (3: blocks without data) "
         "packed=0|1|lzw (1: LZW below "
         "version 20, LZHUF from it; lzw: version 0x0B unless given) comment=TEXT "
         "(| for a line break) volume=0 density=0 drive=1 version=0x15 headercrc=N badtrack=K "
         "seed=1 same=0|1 (1: every sector a copy of the first): a Teledisk image, sectors 1..n, "
         "up to 65535 cylinders (their byte wraps past 255)",
         td0::BuildFromParams},
        {"trdos",
         "type=0x16..0x19 label=TEXT wrap=raw|fdi|td0 packed=0|1 "
         "damage=NAME:crc|deleted|missing[:K],..: a TR-DOS disk with a BASIC program "
         "(hello.B), code (screen.C, game.C), arrays (table.D), a sequential file (notes.#) and "
         "a deleted one (?ld.C); damage marks the K-th sector of a file (wrapped images only)",
         BuildTrdosFromParams},
        {"fat12",
         "kb=360|720|1440 label=TEXT signature=0|1 wrap=raw|fdi|td0 packed=0|1 "
         "damage=NAME:crc|deleted|missing[:K],..: a FAT12 disk with files in the root and in "
         "DOCS, a long name, a fragmented file (FRAG.BIN), an empty and a hidden one",
         BuildFat12FromParams},
        {"td0-zeros",
         "zeros=N packed=lzw|1: a compressed Teledisk image whose data area is N zero bytes "
         "(N/4 empty tracks, no end record); a few KB decode to megabytes",
         td0::ZeroTracksFromParams},
    };
    return generators;
}

// Returns a pointer into the static table, which the caller doesn't own, or null for an unknown
// name. Names must match exactly, case included.
const Generator* FindGenerator(const std::string& name) {
    for (const auto& generator : Generators())
        if (generator.name == name) return &generator;
    return nullptr;
}

// The second field must equal a name in Generators(); it is plain text, so a typo shows only when
// the name is looked up. No image is built here.
std::vector<Sample> Samples() {
    return {
        {"korvet-sample.img", "korvet",
         Params({{"files", "README.TXT,HELLO.COM"}, {"lead", "KORVET"}})},
        {"fdi-sample.fdi", "fdi",
         Params({{"cylinders", "2"},
                 {"heads", "2"},
                 {"sectors", "9"},
                 {"n", "2"},
                 {"interleave", "2"},
                 {"comment", "Sectorscope sample disk"}})},
        {"cpc-sample.dsk", "dsk", Params({{"tracks", "40"}, {"sectors", "9"}, {"size", "2"}})},
        {"cpc-extended.dsk", "edsk",
         Params({{"tracks", "4"},
                 {"sides", "2"},
                 {"sectors", "4"},
                 {"side1sectors", "2"},
                 {"ids", "C1,C6,C2,C7"},
                 {"unformatted", "3"}})},
        {"td-compressed.td0", "td0",
         Params({{"packed", "1"}, {"comment", "Sample disk|Teledisk, compressed"}})},
        {"td-plain.td0", "td0", Params({{"cylinders", "2"}, {"heads", "1"}, {"encoding", "-1"}})},
        {"td-lzw.td0", "td0", Params({{"packed", "lzw"}, {"cylinders", "4"}})},
    };
}

} // namespace imagebuilder
