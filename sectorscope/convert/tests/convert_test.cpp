// Conversion as a property over every image the builder makes: analyse, convert,
// analyse the result; what differs is exactly what the loss account names.
#include "sectorscope/convert/convert.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "common/testing/temp_folder.h"
#include "sectorscope/testing/convert_support.h"
#include "sectorscope/convert/carry.h"
#include "sectorscope/report/analysis_frame.h"
#include "sectorscope/testing/state_images.h"
#include "tools/imagebuilder/generators.h"

using namespace converttest;
using common::testing::ReadBytes;
using common::testing::TempFolder;
using common::testing::WriteBytes;
using convert::LossKind;
using convert::Target;

namespace {

// Builds a wide set of disk images, converts each to every target and holds the result against the
// loss account of the conversion. BuiltImages supplies the cases and the targets that must accept
// them. For each accepted target the main test reads the result back, by analysis or, for a raw
// image, through RawViews with the source's geometry. Differences then compares the sectors pair
// by pair, in both directions: a difference must be in the account, and a sector in the account
// must show its difference. Comments and dumps are checked beside the sectors.
struct Case {
    std::string What;
    std::string File;
    Bytes Image;
    // The targets that must take it, by their words; the rest refuse it.
    std::set<std::string> Taken;
};

// The generator must exist under that name, as the result of the search is used without a check.
Bytes Built(const std::string& generator, std::map<std::string, std::string> params) {
    return imagebuilder::FindGenerator(generator)->build(imagebuilder::Params(std::move(params)));
}

// These are the words the target table gives, so a case can be matched against info.Word directly.
const std::set<std::string> All = {"edsk", "fdi", "img"};
const std::set<std::string> NotRaw = {"edsk", "fdi"};

// Each case names the targets that must write it. An empty set means that all refuse, as for a bad
// header checksum, while one such as {"fdi"} pins down a limit of the other formats. The file
// names repeat freely because each case gets a folder of its own.
std::vector<Case> BuiltImages() {
    namespace st = sectorscope::testing;
    std::vector<Case> cases = {
        {"fdi interleaved, commented", "a.fdi",
         Built("fdi", {{"interleave", "2"}, {"comment", "Disk\\r\\ncomment"}}), All},
        {"fdi all CRC errors", "a.fdi", Built("fdi", {{"flags", "0"}}), All},
        {"fdi deleted data", "a.fdi", Built("fdi", {{"flags", "0x84"}}), All},
        {"fdi equal ids", "a.fdi", Built("fdi", {{"equalids", "1"}}), NotRaw},
        {"fdi unformatted track", "a.fdi", Built("fdi", {{"empty", "1"}}), NotRaw},
        {"fdi data cut off", "a.fdi",
         Built("fdi", {{"cylinders", "1"}, {"heads", "1"}, {"sectors", "3"}, {"truncate", "1479"}}),
         All},
        {"fdi extra info and a gap", "a.fdi",
         Built("fdi", {{"extra", "16"}, {"gap", "10"}, {"n", "3"}, {"sectors", "5"}}), All},
        {"fdi 8 KB sectors", "a.fdi",
         Built("fdi", {{"cylinders", "1"}, {"heads", "1"}, {"n", "6"}, {"sectors", "3"}}), All},
        {"fdi ids from #C1", "a.fdi", Built("fdi", {{"firstid", "0xC1"}}), All},
        {"fdi worn", "a.fdi", Built("fdi-worn", {}), NotRaw},
        {"fdi states", "a.fdi", st::FdiStates().Bytes, NotRaw},
        {"fdi headers cut off", "a.fdi", Built("fdi", {{"truncate", "40"}}), {}},
        {"dsk CPC data", "a.dsk", Built("dsk", {{"tracks", "4"}}), All},
        {"dsk side 1 empty", "a.dsk",
         Built("dsk", {{"tracks", "2"}, {"sides", "2"}, {"side1sectors", "0"}}), NotRaw},
        {"dsk mixed sizes", "a.dsk",
         Built("dsk", {{"tracks", "2"}, {"sectors", "3"}, {"codes", "2,2,3"}, {"ids", "1,2,3"}}),
         NotRaw},
        {"dsk status bits", "a.dsk",
         Built("dsk", {{"tracks", "2"},
                       {"sectors", "4"},
                       {"ids", "1,2,3,4"},
                       {"st1", "0,20,01"},
                       {"st2", "0,0,0,40"}}),
         NotRaw},
        {"dsk wrong track signature", "a.dsk", Built("dsk", {{"tracks", "3"}, {"badsig", "1"}}),
         All},
        {"dsk foreign id", "a.dsk", Built("dsk", {{"tracks", "2"}, {"cids", "5"}}), All},
        {"dsk states", "a.dsk", st::DskStates().Bytes, NotRaw},
        {"edsk unformatted, odd lengths", "a.dsk",
         Built("edsk", {{"tracks", "3"},
                        {"sides", "2"},
                        {"unformatted", "2"},
                        {"reallens", "512,256,0,1024"}}),
         NotRaw},
        {"edsk states", "a.dsk", st::EdskStates().Bytes, NotRaw},
        {"edsk 30 sectors a track",
         "a.dsk",
         Built("edsk", {{"tracks", "1"}, {"sectors", "30"}, {"size", "1"}}),
         {"fdi"}},
        {"td0 plain", "a.td0", Built("td0", {{"cylinders", "2"}}), All},
        {"td0 LZHUF, commented", "a.td0",
         Built("td0", {{"cylinders", "2"}, {"packed", "1"}, {"comment", "Sample|second line"}}),
         All},
        {"td0 LZW", "a.td0", Built("td0", {{"cylinders", "3"}, {"packed", "lzw"}}), All},
        {"td0 raw blocks", "a.td0", Built("td0", {{"cylinders", "1"}, {"encoding", "0"}}), All},
        {"td0 repeated pairs", "a.td0", Built("td0", {{"cylinders", "1"}, {"encoding", "1"}}), All},
        {"td0 runs", "a.td0", Built("td0", {{"cylinders", "1"}, {"encoding", "2"}}), All},
        {"td0 blocks without data", "a.td0",
         Built("td0", {{"cylinders", "1"}, {"heads", "1"}, {"encoding", "3"}}), All},
        {"td0 16 KB sectors",
         "a.td0",
         Built("td0", {{"cylinders", "1"}, {"heads", "1"}, {"n", "7"}, {"sectors", "4"}}),
         {"fdi", "img"}},
        {"td0 states", "a.td0", st::TelediskStates().Bytes, NotRaw},
        {"td0 track checksum wrong",
         "a.td0",
         Built("td0", {{"cylinders", "2"}, {"badtrack", "1"}}),
         {}},
        {"td0 header checksum wrong", "a.td0", Built("td0", {{"headercrc", "1"}}), {}},
        {"td0 empty tracks at one place", "a.td0", Built("td0-zeros", {{"zeros", "4000"}}), NotRaw},
        {"unknown", "a.bin", Built("raw", {{"text", "no image"}, {"size", "100"}}), {}},
    };
    // The bundled samples are regular disks but one, whose side 1 is half empty.
    for (const auto& sample : imagebuilder::Samples())
        if (sample.generator != "korvet" && sample.generator != "korvet-fdi")
            cases.push_back({"sample " + sample.fileName, sample.fileName,
                             imagebuilder::FindGenerator(sample.generator)->build(sample.params),
                             sample.generator == "edsk" ? NotRaw : All});
    return cases;
}

// Whether a sector's difference is a loss the account gives it.
class Differences {
  public:
    // The source model is held by reference and must outlive this object; the losses are turned
    // into sets of sector numbers by kind.
    Differences(const DiskModel& source, const std::vector<convert::Loss>& lost, Target target)
        : source_(source), sets_(LossSets(lost)), target_(target) {
        // Sectors are numbered through the whole disk, so a track with FirstSector 18 and 9
        // sectors claims numbers 18 to 26.
        for (const auto& track : source.Tracks())
            for (std::uint32_t i = 0; i < track.SectorCount; ++i)
                placeOf_[track.FirstSector + i] = {track.Cylinder, track.Head};
        // A changed first id is judged by track: one sector named in the account excuses the ids
        // of its whole place.
        for (const auto sector : sets_[LossKind::FirstId]) firstIdPlaces_.insert(placeOf_[sector]);
    }

    // Sectors no place of the target holds.
    std::set<std::uint32_t> NotWritten() {
        // Sectors of a repeated track are left out for all targets, those without an ID field for
        // all but EDSK. ViewsByPlace must skip them on the source side, or the pairs compared by
        // position would shift.
        std::set<std::uint32_t> gone = sets_[LossKind::RepeatedTrack];
        if (target_ != Target::Edsk)
            gone.insert(sets_[LossKind::NoIdField].begin(), sets_[LossKind::NoIdField].end());
        return gone;
    }

    // Expects the two views to be the same sector, paired by position in their track. Each
    // difference either is excused by the account, and then noted as shown, or fails the test.
    void Compare(const View& s, const View& t) {
        SCOPED_TRACE(convert::SectorPlaceText(source_, s.Index));
        if (s.R != t.R) {
            EXPECT_TRUE(firstIdPlaces_.count(placeOf_[s.Index])) << "id #" << int(s.R) << " lost";
            firstIdShown_.insert(placeOf_[s.Index]);
        }
        if (s.C != t.C || s.H != t.H) Explained(LossKind::ForeignId, s.Index);
        // No loss excuses a changed size code, so it must survive in every target.
        EXPECT_EQ(s.N, t.N);
        // Each side's marks are masked with the other's. A source with CrcError and DeletedData
        // against a target with CrcError alone gives DeletedData as lost and nothing as added.
        const auto lostMarks = s.Marks & ~t.Marks;
        const auto addedMarks = t.Marks & ~s.Marks;
        if (lostMarks & CrcError) Explained(LossKind::CrcMark, s.Index);
        if (lostMarks & DeletedData) Explained(LossKind::DeletedMark, s.Index);
        EXPECT_FALSE(lostMarks & NoIdField) << "no ID field mark lost";
        // FDI has no mark for data that are missing but a failed CRC.
        if (addedMarks == CrcError && target_ == Target::Fdi && s.Data.empty())
            Explained(LossKind::NoData, s.Index);
        else
            EXPECT_EQ(addedMarks, 0) << "marks gained";
        if (s.Data.size() != t.Data.size()) {
            // The lengths alone choose the kind: no bytes at all is NoData, 256 bytes grown to 512
            // is ShortData, 1024 cut to 512 is LongData.
            Explained(s.Data.empty()                  ? LossKind::NoData
                      : s.Data.size() < t.Data.size() ? LossKind::ShortData
                                                      : LossKind::LongData,
                      s.Index);
            // The common part must be equal and whatever the target has beyond it must be zeros.
            // With 256 bytes grown to 512, the first 256 are compared and the other 256 must be 0;
            // after a cut there is no rest to look at.
            const std::size_t kept = std::min(s.Data.size(), t.Data.size());
            EXPECT_TRUE(std::equal(t.Data.begin(), t.Data.begin() + kept, s.Data.begin()));
            EXPECT_TRUE(std::all_of(t.Data.begin() + kept, t.Data.end(),
                                    [](std::uint8_t b) { return b == 0; }));
        } else {
            EXPECT_TRUE(s.Data == t.Data) << "data differ";
        }
    }

    // Every sector the account names for a kind showed that kind of difference.
    void ExpectEveryLossShown() {
        // The reverse of Explained: a sector that the account names but that came through
        // unchanged fails here. It holds only after Compare has seen every pair. Repeated tracks
        // and missing ID fields are not in the list, as NotWritten deals with them, and the
        // comment has CheckComment.
        for (const auto kind : {LossKind::NoData, LossKind::ShortData, LossKind::LongData,
                                LossKind::CrcMark, LossKind::DeletedMark, LossKind::ForeignId})
            EXPECT_EQ(sets_[kind], shown_[kind]) << "loss " << convert::KindWord(kind);
        EXPECT_EQ(firstIdPlaces_, firstIdShown_);
    }

    // The sector's data were carried unchanged.
    bool DataKept(std::uint32_t sector) {
        // Marks and ids do not count here, because the dumps compared on this answer hold data
        // alone.
        for (const auto kind : {LossKind::NoData, LossKind::ShortData, LossKind::LongData})
            if (sets_[kind].count(sector)) return false;
        return true;
    }

  private:
    // Noting the sector even when it was not reported makes ExpectEveryLossShown fail for that
    // kind as well.
    void Explained(LossKind kind, std::uint32_t sector) {
        EXPECT_TRUE(sets_[kind].count(sector)) << "unreported " << convert::KindWord(kind);
        shown_[kind].insert(sector);
    }

    const DiskModel& source_;
    // Looking up a kind that was not lost adds an empty set, which is why the methods that read
    // this map are not const.
    std::map<LossKind, std::set<std::uint32_t>> sets_;
    std::map<LossKind, std::set<std::uint32_t>> shown_;
    Target target_;
    std::map<std::uint32_t, Place> placeOf_;
    std::set<Place> firstIdPlaces_, firstIdShown_;
};

// A raw image read back with the geometry of its source: ids 1..n on every place.
std::map<Place, std::vector<View>> RawViews(const Bytes& raw,
                                            const std::map<Place, std::vector<View>>& source) {
    // The source lends the order of places, the number of sectors and the size. Marks stay unset,
    // so any mark of the source has to appear in the account as lost.
    std::map<Place, std::vector<View>> views;
    std::size_t at = 0;
    for (const auto& [place, sectors] : source) {
        for (std::size_t k = 0; k < sectors.size(); ++k) {
            // The first sector's size stands for the whole track. With N 2 a sector takes 512
            // bytes, so nine of them take 4608 and the next place starts there.
            const std::uint8_t N = sectors.front().N;
            const std::size_t size = std::size_t{128} << N;
            View view;
            view.C = static_cast<std::uint8_t>(place.Cylinder);
            view.H = static_cast<std::uint8_t>(place.Head);
            view.R = static_cast<std::uint8_t>(k + 1);
            view.N = N;
            // A sector that does not fit wholly keeps empty data, which Compare then sees as a
            // difference in length.
            if (at + size <= raw.size())
                view.Data.assign(raw.begin() + static_cast<std::ptrdiff_t>(at),
                                 raw.begin() + static_cast<std::ptrdiff_t>(at + size));
            // The offset moves on even past the end, so the check after the loops catches an image
            // that is too short as well as one that is too long.
            at += size;
            views[place].push_back(std::move(view));
        }
    }
    EXPECT_EQ(at, raw.size());
    return views;
}

// Having no dump is not an error: the empty result lets the comparison of dumps be passed over.
Bytes ReadIfThere(const std::string& name) {
    return common::FileExists(name) ? BytesOf(ReadBytes(name)) : Bytes();
}

// Without a comment loss the text must be whole. With one, the count must be the full length, the
// kept text must be the beginning that the account states, and it must really be shorter, so an
// empty comment can never be reported as lost.
void CheckComment(const DiskModel& source, const std::string& kept,
                  const std::vector<convert::Loss>& lost) {
    const auto comment = std::find_if(lost.begin(), lost.end(), [](const convert::Loss& loss) {
        return loss.Kind == LossKind::Comment;
    });
    if (comment == lost.end()) {
        EXPECT_EQ(kept, source.Comment());
    } else {
        EXPECT_EQ(comment->Count, source.Comment().size());
        EXPECT_EQ(kept, source.Comment().substr(0, comment->Kept));
        EXPECT_LT(kept.size(), source.Comment().size());
    }
}

} // namespace

TEST(Convert, EveryBuiltImageComesBackWithEachDifferenceReported) {
    for (const auto& c : BuiltImages()) {
        SCOPED_TRACE(c.What);
        TempFolder folder;
        const std::string name = folder.File(c.File);
        WriteBytes(name, AsText(c.Image));
        const DropResult source = Analyse(name, true);
        // Handled alone is not enough, since an analysis can be handled and its model still be cut
        // short.
        const bool complete = source.Outcome == DropOutcome::Handled && source.Disk.Complete();
        const Bytes sourceDump = ReadIfThere(DumpFileName(name));
        const auto sourceSlices = DumpSlices(source.Disk, sourceDump);
        for (const auto& info : convert::Targets()) {
            SCOPED_TRACE(info.Word);
            const std::string out = folder.File("converted" + std::string(info.Extension));
            const auto result = convert::ConvertDrop(name, source, info.Kind, out);
            // Checks both directions at once: a target in the set must write, and one outside it
            // must refuse.
            EXPECT_EQ(result.Written.empty(), !c.Taken.count(std::string(info.Word)))
                << result.Refused;
            // An analysis that failed or stopped early has to be refused by every target, whatever
            // the case table says.
            if (!complete) {
                EXPECT_FALSE(result.Refused.empty());
            }
            if (result.Written.empty()) {
                EXPECT_FALSE(result.Refused.empty());
                // A refusal must leave no file behind, not even a part of one.
                EXPECT_FALSE(common::FileExists(out));
                continue;
            }
            // Made anew for each target, because the account and the sectors left out depend on
            // it.
            Differences differences(source.Disk, result.Lost, info.Kind);
            auto sourceViews = ViewsByPlace(source.Disk, differences.NotWritten());
            std::map<Place, std::vector<View>> targetViews;
            Bytes targetDump;
            // Stays empty for a raw image, which is not analysed again; its slices are then empty
            // too and the raw branch below does not use them.
            DropResult target;
            if (info.Kind == Target::Raw) {
                targetViews = RawViews(BytesOf(ReadBytes(out)), sourceViews);
                // A raw image keeps no text, so any comment of the source must be in the account.
                CheckComment(source.Disk, "", result.Lost);
            } else {
                target = Analyse(out, true);
                ASSERT_EQ(target.Outcome, DropOutcome::Handled) << target.Detail;
                ASSERT_TRUE(target.Disk.Complete());
                // The first warning is read only when the check fails, so an empty list does no
                // harm here.
                EXPECT_TRUE(target.Warnings.empty()) << target.Warnings.front().Text;
                targetViews = ViewsByPlace(target.Disk);
                targetDump = ReadIfThere(DumpFileName(out));
                CheckComment(source.Disk, target.Disk.Comment(), result.Lost);
            }
            const auto targetSlices = DumpSlices(target.Disk, targetDump);
            // Places of both sides are joined, so a track that only one side has meets an empty
            // list and fails on the count.
            std::set<Place> places;
            for (const auto& [place, views] : sourceViews) places.insert(place);
            for (const auto& [place, views] : targetViews) places.insert(place);
            for (const auto& place : places) {
                auto s = sourceViews[place];
                const auto& t = targetViews[place];
                SCOPED_TRACE("C" + std::to_string(place.Cylinder) + " H" +
                             std::to_string(place.Head));
                if (info.Kind == Target::Raw)
                    std::stable_sort(s.begin(), s.end(),
                                     [](const View& a, const View& b) { return a.R < b.R; });
                ASSERT_EQ(s.size(), t.size());
                for (std::size_t i = 0; i < s.size(); ++i) {
                    differences.Compare(s[i], t[i]);
                    // The dumps give the same bytes for every sector carried whole.
                    if (!differences.DataKept(s[i].Index) || sourceSlices.empty()) continue;
                    const auto from = sourceSlices[s[i].Index];
                    if (info.Kind == Target::Raw) {
                        if (!from.empty()) {
                            EXPECT_TRUE(std::equal(from.begin(), from.end(), t[i].Data.begin(),
                                                   t[i].Data.end()));
                        }
                    } else if (!targetSlices.empty() && !from.empty()) {
                        // Each side is looked up by its own sector number, since sectors that were
                        // not written shift the numbering of the target.
                        const auto to = targetSlices[t[i].Index];
                        EXPECT_TRUE(std::equal(from.begin(), from.end(), to.begin(), to.end()))
                            << "dump of sector " << s[i].Index;
                    }
                }
            }
            // Must wait until all places are compared, or losses not reached yet would look
            // unfounded.
            differences.ExpectEveryLossShown();
        }
    }
}
