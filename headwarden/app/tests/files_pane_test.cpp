// The files below the values in the header reader's Qt window: a Korvet disk's CP/M files as
// the builder wrote them, with their damage; saving; the kept choice to show them.
#include <QCheckBox>
#include <QLabel>
#include <QSettings>
#include <QTest>
#include <gtest/gtest.h>

#include "common/files/file_saving.h"
#include "common/qt/files_pane.h"
#include "common/testing/temp_folder.h"
#include "headwarden/app/form_main.h"
#include "headwarden/testing/recording_window.h"
#include "tools/imagebuilder/cpm.h"
#include "tools/imagebuilder/korvet.h"

namespace headwarden {
namespace {

using common::files::ListColumn;
using common::testing::TempFolder;

void KeepFilesShown(bool shown) {
    QSettings(QStringLiteral("headwarden"), QStringLiteral("headwarden"))
        .setValue(QStringLiteral("window/filesShown"), shown);
}

// A Korvet disk in an FDI image: four files of users 0 and 1, a CRC error under GAME.COM and
// a sector of DATA.DAT missing.
constexpr const char* KorvetFiles = "README.TXT:3000,GAME.COM:20000,DATA.DAT:9000:1,NOTES.TXT:700";

std::string WriteWornKorvet(const TempFolder& folder) {
    const std::string path = folder.File("worn.fdi");
    imagebuilder::WriteFile(path, imagebuilder::BuildCpm(imagebuilder::Params(
                                      {{"format", "korvet"},
                                       {"container", "fdi"},
                                       {"files", KorvetFiles},
                                       {"damage", "GAME.COM:crc:40,DATA.DAT:missing:3"}})));
    return path;
}

struct Window {
    std::unique_ptr<TFormMain> form;
    std::vector<std::string> questions, told;
    std::string file;

    Window() {
        form = std::make_unique<TFormMain>(std::make_unique<testing::FakeCompanion>());
        form->SetMessageSink([this](QWidget*, MessageKind, const QString& text) {
            told.push_back(text.toStdString());
        });
        common::files::SaveDialogs dialogs;
        dialogs.ChooseFile = [this](const std::string&) { return file; };
        dialogs.ChooseFolder = [] { return std::string(); };
        dialogs.Confirm = [this](const std::string& question) {
            questions.push_back(question);
            return true;
        };
        dialogs.Tell = [this](bool, const std::string& text) { told.push_back(text); };
        form->FilesPane1->SetDialogs(std::move(dialogs));
    }
};

TEST(HeadwardenFiles, TheDisksFilesAsTheBuilderWroteThem) {
    KeepFilesShown(true);
    TempFolder folder;
    Window w;
    TFormMain& form = *w.form;
    form.FormCreate({QString::fromStdString(WriteWornKorvet(folder))});
    ASSERT_TRUE(form.IsFilesShown());
    const auto& list = form.FilesPane1->List();
    ASSERT_TRUE(list.Files().Recognised());
    EXPECT_EQ(list.Files().System, "CP/M 2.2 (Korvet)");
    const auto built = imagebuilder::ParseCpmFiles(KorvetFiles);
    ASSERT_EQ(list.RowCount(), built.size());
    for (std::size_t row = 0; row < built.size(); ++row) {
        const auto& file = built[row];
        EXPECT_EQ(list.Cell(row, ListColumn::Name), file.name);
        EXPECT_EQ(list.Cell(row, ListColumn::Type), "user " + std::to_string(file.user));
        const auto bytes = imagebuilder::CpmFileRecords(file.name, file.size);
        EXPECT_EQ(list.Cell(row, ListColumn::Size), std::to_string(bytes.size()));
        const char* verdict = file.name == "GAME.COM"   ? "damaged"
                              : file.name == "DATA.DAT" ? "incomplete"
                                                        : "intact";
        EXPECT_EQ(list.Cell(row, ListColumn::Verdict), verdict) << file.name;
    }
    EXPECT_NE(list.Tip(1).find("CRC error"), std::string::npos);

    // Enter saves the selected file: a damaged one asks, naming its sector, and is saved with
    // what the image holds, the builder's bytes.
    auto* view = form.FilesPane1->View;
    view->setFocus();
    QTest::keyClicks(view, "G");
    ASSERT_EQ(list.SelectedRow(), 1u);
    w.file = folder.File("GAME.COM");
    QTest::keyClick(view, Qt::Key_Return);
    ASSERT_EQ(w.questions.size(), 1u);
    EXPECT_NE(w.questions[0].find("CRC error"), std::string::npos) << w.questions[0];
    EXPECT_EQ(common::InFile(w.file).ReadAll(), imagebuilder::CpmFileRecords("GAME.COM", 20000));

    // Another drop takes the files along; one whose header is wrong says why it has none.
    imagebuilder::WriteFile(
        folder.File("plain.img"),
        imagebuilder::BuildKorvet(imagebuilder::Params({{"checksum", "wrong"}, {"size", "4096"}})));
    form.FormDropFiles({QString::fromStdString(folder.File("plain.img"))});
    EXPECT_FALSE(list.HasCatalogue());
    EXPECT_EQ(form.FilesPane1->Head->text(),
              QStringLiteral("No files read: the header's checksum is wrong."));
    form.Label2Click();
    EXPECT_TRUE(form.FilesPane1->List().HeadLines().empty());
    KeepFilesShown(false);
}

// Hidden, the window is the one people know; the choice outlives the window, and files of a
// disk dropped while hidden are read when the pane shows.
TEST(HeadwardenFiles, FilesShownIsKeptBetweenRuns) {
    QSettings(QStringLiteral("headwarden"), QStringLiteral("headwarden")).clear();
    TempFolder folder;
    {
        Window w;
        TFormMain& form = *w.form;
        form.FormCreate({QString::fromStdString(WriteWornKorvet(folder))});
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        EXPECT_FALSE(form.CheckBox2->isChecked());
        EXPECT_FALSE(form.FilesPane1->isVisible());
        EXPECT_EQ(form.size(), QSize(340, 390));
        form.CheckBox2->click();
        EXPECT_TRUE(form.FilesPane1->isVisible());
        EXPECT_GT(form.height(), 390);
        EXPECT_EQ(form.FilesPane1->List().RowCount(), 4u);
        EXPECT_GT(form.FilesPane1->View->height(), 100);
        EXPECT_LT(form.Memo1->geometry().bottom(), form.FilesPane1->geometry().top());
    }
    {
        Window w;
        TFormMain& form = *w.form;
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        EXPECT_TRUE(form.CheckBox2->isChecked());
        form.CheckBox2->click();
        EXPECT_FALSE(form.FilesPane1->isVisible());
        EXPECT_EQ(form.size(), QSize(340, 390));
    }
    Window w;
    EXPECT_FALSE(w.form->IsFilesShown());
}

} // namespace
} // namespace headwarden
