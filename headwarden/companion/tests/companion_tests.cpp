/*
 * Checks the search for the companion's form and the transfer into it against desktops built in
 * FakeWindows. A Shape describes the form, AddForm builds it and records the handles the search
 * should return, and each entry of the case table bends one detail and states what is still found.
 * StructureTest runs that table through FindCompanionMainWindow and FindCompanion. The later tests
 * cover the reading of window texts, the hex texts, and the messages sent when a field refuses,
 * the form differs or the companion is gone. A window added earlier stands higher in the z-order,
 * so the order of the calls in a case matters.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "headwarden/testing/fake_windows.h"
#include "headwarden/companion/companion.h"

namespace headwarden {
namespace {

using testing::FakeWindows;
using Handles = std::array<WindowHandle, 13>;

// The companion's form below its main window; every knob bends one step of the structure.
struct Shape {
    std::string formClass = "Window";
    std::string panelClass = "Window";
    std::string panelText;
    bool textedPanelFirst = false; // a "Window" with a caption ahead of the right panel
    std::string frameClass = "Button";
    std::string frameText = "Parameters";
    std::string innerClass = "Window";
    std::string innerText;
    std::string groupAClass = "Button";
    std::string groupAText = "DPB";
    bool labelAheadOfA1 = false;
    bool labelsBetweenEdits = false;
    // Applies to the first field of group A; the fields after it are of class "Edit" whatever this
    // says.
    std::string editClass = "Edit";
    int editsA = 9;
    bool hasGroupB = true;
    std::string groupBClass = "Button";
    std::string groupBText = "DPH";
    int editsB = 4;
};

struct Form {
    WindowHandle window = 0;
    Handles edits{}; // meaningful when the shape is the expected one
};

// Adds `count` edits to a group and records, from slot `at` on, the handles that the search should
// pick: the first edit and its next siblings of whatever class. A label ahead of the first edit is
// not recorded, since the search starts at an "Edit".
void AddEdits(FakeWindows& w, WindowHandle group, const Shape& s, int count, Handles& edits,
              std::size_t at) {
    if (s.labelAheadOfA1) w.AddChild(group, "Static", "label");
    std::size_t taken = 0;
    // Group A starts at slot 0 and has 9 fields, group B starts at slot 9 and has 4. Children
    // beyond that are created but not recorded.
    const std::size_t wanted = at == 0 ? 9 : 4;
    for (int i = 0; i < count; ++i) {
        const WindowHandle edit = w.AddChild(group, i == 0 ? s.editClass : "Edit", "");
        if (taken < wanted) edits[at + taken++] = edit;
        if (s.labelsBetweenEdits) {
            const WindowHandle label = w.AddChild(group, "Static", "label");
            // Labels take up slots like edits do. In group A the nine slots then hold five edits
            // and four labels, in group B two of each.
            if (taken < wanted) edits[at + taken++] = label;
        }
    }
}

// Builds the nesting that MatchForm descends: form, panel, frame, inner panel, then groups A and B
// as neighbours. `owner` may be 0 when the owner is created later and set with SetOwner.
Form AddForm(FakeWindows& w, WindowHandle owner, const Shape& s = {}) {
    Form f;
    f.window = w.AddTopLevel(s.formClass, "Disk parameters", owner);
    w.AddChild(f.window, "Static", "status"); // other classes ahead do not matter
    if (s.textedPanelFirst) w.AddChild(f.window, "Window", "toolbar");
    const WindowHandle panel = w.AddChild(f.window, s.panelClass, s.panelText);
    const WindowHandle frame = w.AddChild(panel, s.frameClass, s.frameText);
    const WindowHandle inner = w.AddChild(frame, s.innerClass, s.innerText);
    const WindowHandle groupA = w.AddChild(inner, s.groupAClass, s.groupAText);
    AddEdits(w, groupA, s, s.editsA, f.edits, 0);
    if (s.hasGroupB) {
        const WindowHandle groupB = w.AddChild(inner, s.groupBClass, s.groupBText);
        // The knobs for the first field of group A are reset for group B, so a case that bends A1
        // leaves B1 normal. labelsBetweenEdits stays in force for both groups.
        Shape b = s;
        b.labelAheadOfA1 = false;
        b.editClass = "Edit";
        AddEdits(w, groupB, b, s.editsB, f.edits, 9);
    }
    return f;
}

WindowHandle AddMain(FakeWindows& w, WindowHandle owner = 0) {
    return w.AddTopLevel("Window", "Kalinor", owner);
}

// What the search should report. `main` and `edits` are separate because the main window can be
// there without a usable form.
struct Expected {
    bool main = false;
    std::optional<Handles> edits; // set: the complete structure is found with these fields
};

// `name` becomes part of the test's name, so it must be unique and made of letters and digits.
// `build` fills the desktop when the test runs, not when the table is created.
struct StructureCase {
    const char* name;
    std::function<Expected(FakeWindows&)> build;
};

// A main window with a form that should be found although `s` may differ from the default, for
// variations the search must accept.
Expected Complete(FakeWindows& w, const Shape& s = {}) {
    const WindowHandle main = AddMain(w);
    return {true, AddForm(w, main, s).edits};
}

// The counterpart of Complete: the main window is found, but the form must be turned down.
Expected MainOnly(FakeWindows& w, const Shape& s) {
    AddForm(w, AddMain(w), s);
    return {true, std::nullopt};
}

// Starts from the default shape and lets `bend` change it, so a case shows just the detail that
// makes the form unacceptable.
Expected Bent(FakeWindows& w, std::function<void(Shape&)> bend) {
    Shape s;
    bend(s);
    return MainOnly(w, s);
}

const StructureCase kStructureCases[] = {
    {"NoWindowsAtAll", [](FakeWindows&) { return Expected{}; }},
    {"NoCompanion",
     [](FakeWindows& w) {
         w.AddTopLevel("Window", "Notepad");
         // The title has to match as a whole; a longer one that begins with it does not count.
         w.AddTopLevel("Window", "Kalinor 2");
         return Expected{};
     }},
    {"TitleOnAnotherClass",
     [](FakeWindows& w) {
         AddForm(w, w.AddTopLevel("TForm", "Kalinor"));
         return Expected{};
     }},
    {"MainWindowOwnedByAnother",
     [](FakeWindows& w) {
         // The title and the class are right, but the main window must have no owner.
         const WindowHandle app = w.AddTopLevel("Window", "Launcher");
         AddForm(w, AddMain(w, app));
         return Expected{};
     }},
    {"TitleInOtherCaseOnly",
     [](FakeWindows& w) {
         // The window search of Win32 ignores case in titles, so this window may be offered as a
         // candidate; the exact comparison afterwards has to reject it.
         AddForm(w, w.AddTopLevel("Window", "KALINOR"));
         return Expected{};
     }},
    {"Complete", [](FakeWindows& w) { return Complete(w); }},
    {"FormAboveItsOwnerInZOrder",
     [](FakeWindows& w) {
         // The form has to be created first to stand above its owner, so its owner is filled in
         // afterwards.
         const Form form = AddForm(w, 0);
         w.SetOwner(form.window, AddMain(w));
         return Expected{true, form.edits};
     }},
    {"OwnedKalinorAboveTheMainWindow",
     [](FakeWindows& w) {
         const WindowHandle launcher = w.AddTopLevel("Window", "Launcher");
         // The first candidate is owned, so the search must go on down the z-order to the real
         // main window.
         w.AddTopLevel("Window", "Kalinor", launcher);
         return Complete(w);
     }},
    {"OtherCaseTitleAboveTheMainWindow",
     [](FakeWindows& w) {
         w.AddTopLevel("Window", "kalinor");
         return Complete(w);
     }},
    {"FormOfAnotherClassBelowFirstWindow",
     [](FakeWindows& w) {
         // The form's own class is not checked. The walk starts at the main window, which is of
         // class "Window" and stands above the form, and then passes windows of every class.
         Shape s;
         s.formClass = "TFormParams";
         return Complete(w, s);
     }},
    {"FormOfAnotherClassAboveEveryWindowClassWindow",
     [](FakeWindows& w) {
         // The walk over owned windows starts at the first top-level "Window".
         Shape s;
         s.formClass = "TFormParams";
         const Form form = AddForm(w, 0, s);
         w.SetOwner(form.window, AddMain(w));
         return Expected{true, std::nullopt};
     }},
    {"FormOwnedBySomeoneElse",
     [](FakeWindows& w) {
         // Both windows exist, but the form belongs to the other one, so the walk skips it without
         // looking inside.
         AddMain(w);
         AddForm(w, w.AddTopLevel("Window", "Other"));
         return Expected{true, std::nullopt};
     }},
    {"PanelOfWrongClass",
     [](FakeWindows& w) { return Bent(w, [](Shape& s) { s.panelClass = "Static"; }); }},
    {"PanelWithText", [](FakeWindows& w) { return Bent(w, [](Shape& s) { s.panelText = "x"; }); }},
    {"FirstPanelWithTextAheadOfRightOne",
     [](FakeWindows& w) { return Bent(w, [](Shape& s) { s.textedPanelFirst = true; }); }},
    {"FrameOfWrongClass",
     [](FakeWindows& w) { return Bent(w, [](Shape& s) { s.frameClass = "Static"; }); }},
    {"FrameWithoutText",
     [](FakeWindows& w) { return Bent(w, [](Shape& s) { s.frameText.clear(); }); }},
    {"InnerPanelOfWrongClass",
     [](FakeWindows& w) { return Bent(w, [](Shape& s) { s.innerClass = "Button"; }); }},
    {"InnerPanelWithText",
     [](FakeWindows& w) { return Bent(w, [](Shape& s) { s.innerText = "y"; }); }},
    {"GroupAOfWrongClass",
     [](FakeWindows& w) { return Bent(w, [](Shape& s) { s.groupAClass = "Window"; }); }},
    {"GroupAWithoutText",
     [](FakeWindows& w) { return Bent(w, [](Shape& s) { s.groupAText.clear(); }); }},
    {"GroupAWithoutEdit",
     [](FakeWindows& w) {
         return Bent(w, [](Shape& s) {
             // One child is enough here: with more, the second would be an "Edit" and would be
             // taken as A1, and the case would fail for a different reason.
             s.editClass = "Memo";
             s.editsA = 1;
         });
     }},
    {"GroupAEndsBeforeA9", [](FakeWindows& w) { return Bent(w, [](Shape& s) { s.editsA = 8; }); }},
    {"NoGroupB", [](FakeWindows& w) { return Bent(w, [](Shape& s) { s.hasGroupB = false; }); }},
    {"GroupBOfAnyClass",
     [](FakeWindows& w) {
         // Group B is found as the sibling after group A, so another class makes no difference.
         Shape s;
         s.groupBClass = "Static";
         return Complete(w, s);
     }},
    {"GroupBWithoutText",
     [](FakeWindows& w) { return Bent(w, [](Shape& s) { s.groupBText.clear(); }); }},
    {"GroupBWithoutEdit", [](FakeWindows& w) { return Bent(w, [](Shape& s) { s.editsB = 0; }); }},
    {"GroupBEndsBeforeB4", [](FakeWindows& w) { return Bent(w, [](Shape& s) { s.editsB = 3; }); }},
    {"A1IsTheFirstEditNotTheFirstChild",
     [](FakeWindows& w) {
         Shape s;
         s.labelAheadOfA1 = true;
         return Complete(w, s);
     }},
    {"FieldsAfterA1AndB1TakenBySiblingOrderOfAnyClass",
     [](FakeWindows& w) {
         Shape s;
         s.labelsBetweenEdits = true;
         return Complete(w, s);
     }},
    {"MoreEditsThanFieldsTakesTheFirst",
     [](FakeWindows& w) {
         Shape s;
         // Three edits too many in group A and two in group B: the run stops after 9 and 4 fields
         // and ignores the rest.
         s.editsA = 12;
         s.editsB = 6;
         return Complete(w, s);
     }},
    {"LastCompleteMatchWins",
     [](FakeWindows& w) {
         // Both forms are complete, so the one added second, lower in the z-order, supplies the
         // fields.
         const WindowHandle main = AddMain(w);
         AddForm(w, main);
         return Expected{true, AddForm(w, main).edits};
     }},
    {"PartialMatchBelowACompleteOneIsNotTaken",
     [](FakeWindows& w) {
         const WindowHandle main = AddMain(w);
         const Form complete = AddForm(w, main);
         Shape s;
         s.editsB = 2; // group A matches fully before the form fails
         AddForm(w, main, s);
         return Expected{true, complete.edits};
     }},
    {"PartialMatchAboveACompleteOneIsNotTaken",
     [](FakeWindows& w) {
         // The failed form comes first here, which must not end the walk before the complete one
         // is reached.
         const WindowHandle main = AddMain(w);
         Shape s;
         s.hasGroupB = false;
         AddForm(w, main, s);
         return Expected{true, AddForm(w, main).edits};
     }},
};

class StructureTest : public ::testing::TestWithParam<StructureCase> {};

TEST_P(StructureTest, SearchFindsExactlyTheExpectedFields) {
    FakeWindows w;
    const Expected expected = GetParam().build(w);
    EXPECT_EQ(FindCompanionMainWindow(w), expected.main);

    CompanionEdits edits;
    // A value no window is expected to have, so that a handle written by a failed search shows up.
    edits.Handles.fill(0xDEAD);
    const bool found = FindCompanion(w, edits);
    // An ASSERT, because the optional is dereferenced below whenever something was found.
    ASSERT_EQ(found, expected.edits.has_value());
    if (found) {
        EXPECT_EQ(edits.Handles, *expected.edits);
    } else {
        for (WindowHandle h : edits.Handles) EXPECT_EQ(h, 0xDEADu) << "no partial match is taken";
    }
}

INSTANTIATE_TEST_SUITE_P(Companion, StructureTest, ::testing::ValuesIn(kStructureCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CompanionText, AsksForTheLengthThenTheTextWithRoomForItsZero) {
    FakeWindows w;
    const WindowHandle titled = w.AddTopLevel("Window", "Kalinor");
    const WindowHandle blank = w.AddTopLevel("Window", "");
    EXPECT_EQ(GetControlText(w, titled), "Kalinor");
    // One message for the length and one for the text. The blank window adds just the length
    // request, and the null handle adds none.
    EXPECT_EQ(w.MessagesSent(), 2);
    EXPECT_EQ(GetControlText(w, blank), "");
    EXPECT_EQ(w.MessagesSent(), 3) << "no WM_GETTEXT for an empty text";
    EXPECT_EQ(GetControlText(w, 0), "");
    EXPECT_EQ(w.MessagesSent(), 3) << "nothing is sent to a null handle";
}

// A window whose length answer is larger than the text it then gives.
class ShrinkingText : public FakeWindows {
  public:
    std::intptr_t SendMessageA(WindowHandle window, unsigned message, std::uintptr_t wParam,
                               std::intptr_t lParam) override {
        if (message == WM_GETTEXTLENGTH_) return 40;
        if (message == WM_GETTEXT_) lastBuffer = wParam;
        return FakeWindows::SendMessageA(window, message, wParam, lParam);
    }
    std::uintptr_t lastBuffer = 0;
};

TEST(CompanionText, StopsAtTheTerminatingZero) {
    ShrinkingText w;
    const WindowHandle window = w.AddTopLevel("Window", "Kalinor");
    EXPECT_EQ(GetControlText(w, window), "Kalinor");
    EXPECT_EQ(w.lastBuffer, 41u);
}

// The values differ enough to expose swapped fields, and several need padding or letter digits:
// trk 80 is 0050, spt 40 is 0028 and dsm 0x18B is 018B.
DiskParams SampleParams() {
    DiskParams p;
    p.len = 3;
    p.den = 1;
    p.sec = 0x0A;
    p.trk = 80;
    p.spt = 40;
    p.bsh = 4;
    p.blm = 15;
    p.exm = 0;
    p.dsm = 0x18B;
    p.drm = 0x7F;
    p.al = 0xC0F0;
    p.cks = 0x20;
    p.off = 2;
    return p;
}

TEST(CompanionTransfer, TextsAreUpperCaseHexInFieldOrder) {
    const std::array<std::string, 13> expected = {"0002", "0020", "C0F0", "007F", "018B",
                                                  "00",   "0F",   "04",   "0028", "0050",
                                                  "000A", "01",   "03"};
    EXPECT_EQ(CompanionTexts(SampleParams()), expected);

    // HexDigits lengthens a text instead of cutting it, so the largest values show that two and
    // four digits are enough for the fields.
    DiskParams widest;
    widest.len = widest.den = widest.bsh = widest.blm = widest.exm = 0xFF;
    widest.sec = widest.trk = widest.spt = widest.dsm = widest.drm = widest.al = widest.cks =
        widest.off = 0xFFFF;
    for (const std::string& text : CompanionTexts(widest)) {
        EXPECT_TRUE(text == "FF" || text == "FFFF") << text;
    }
}

TEST(CompanionTransfer, WritesAllThirteenFieldsInOrder) {
    FakeWindows w;
    // Copied by value, because the Expected returned by Complete is gone at the end of the
    // statement.
    const Handles fields = *Complete(w).edits;
    EXPECT_EQ(TransferToCompanion(w, SampleParams()), TransferOutcome::Transferred);

    const auto texts = CompanionTexts(SampleParams());
    ASSERT_EQ(w.SentTexts().size(), 13u);
    for (std::size_t i = 0; i < 13; ++i) {
        EXPECT_EQ(w.SentTexts()[i].window, fields[i]) << i;
        EXPECT_EQ(w.SentTexts()[i].wParam, 0u) << i;
        EXPECT_EQ(w.Text(fields[i]), texts[i]) << i;
    }
    EXPECT_EQ(w.Text(fields[8]), "0028") << "A9 holds spt 40";
    EXPECT_EQ(w.Text(fields[12]), "03") << "B4 holds len 3";
}

TEST(CompanionTransfer, AFieldThatRefusesStillLetsTheOthersBeWritten) {
    // 0 is the plain failure answer; 2 shows that success means exactly 1, not just a nonzero
    // result.
    for (const std::intptr_t refusal : {std::intptr_t{0}, std::intptr_t{2}}) {
        FakeWindows w;
        const Handles fields = *Complete(w).edits;
        w.SetTextResult(fields[2], refusal);
        EXPECT_EQ(TransferToCompanion(w, SampleParams()), TransferOutcome::Failed) << refusal;
        // The count includes the refused message, and the last field, written long after the
        // refusal at index 2, has its text.
        EXPECT_EQ(w.SentTexts().size(), 13u);
        EXPECT_EQ(w.Text(fields[2]), "");
        EXPECT_EQ(w.Text(fields[12]), "03");
    }
}

TEST(CompanionTransfer, SearchesAgainAndSendsNothingWhenTheCompanionIsGone) {
    FakeWindows w;
    const WindowHandle main = AddMain(w);
    AddForm(w, main);
    CompanionEdits edits;
    // The search succeeds first, which proves that the later failure comes from the destroyed main
    // window and not from a badly built form.
    ASSERT_TRUE(FindCompanion(w, edits));

    w.Destroy(main);
    EXPECT_EQ(TransferToCompanion(w, SampleParams()), TransferOutcome::CompanionNotFound);
    EXPECT_TRUE(w.SentTexts().empty());
}

TEST(CompanionTransfer, AChangedStructureIsNotWrittenInto) {
    FakeWindows w;
    Shape s;
    // B4 is missing while group A is complete. The transfer must not write the nine fields it did
    // recognise, so A1 stays empty.
    s.editsB = 3;
    const Form form = AddForm(w, AddMain(w), s);
    EXPECT_EQ(TransferToCompanion(w, SampleParams()), TransferOutcome::CompanionNotFound);
    EXPECT_TRUE(w.SentTexts().empty());
    EXPECT_EQ(w.Text(form.edits[0]), "");
}

TEST(CompanionPlatform, ThisPlatformHasNoCompanion) {
#ifdef _WIN32
    // On Windows the factory returns the real desktop, where a running companion would be found
    // and written into.
    GTEST_SKIP() << "the real desktop may hold anything";
#else
    auto windows = MakePlatformWindowSystem();
    EXPECT_FALSE(FindCompanionMainWindow(*windows));
    CompanionEdits edits;
    EXPECT_FALSE(FindCompanion(*windows, edits));
    EXPECT_EQ(TransferToCompanion(*windows, SampleParams()), TransferOutcome::CompanionNotFound);
#endif
}

} // namespace
} // namespace headwarden
