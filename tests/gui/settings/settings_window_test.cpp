// The window "Einstellungen" offscreen: each page shown by its caption and
// bound to the core, field by field as an operator uses it.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <filesystem>

#include "gui/settings/capture_widget.h"
#include "gui/settings/directories_widget.h"
#include "gui/settings/filter_rules_widget.h"
#include "gui/settings/processing_widget.h"
#include "gui/settings/settings_window.h"
#include "gui/settings/users_widget.h"
#include "settings_fixture.h"

namespace palvorin::test {
namespace {

using settings::Page;

class SettingsWindowTest : public SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        core = std::make_unique<settings::Settings>(*ctx);
        window = std::make_unique<gui::SettingsWindow>(*core);
    }
    void TearDown() override {
        // The window is built on core in SetUp, so it is destroyed first, in the reverse order of
        // construction.
        window.reset();
        core.reset();
        SettingsTest::TearDown();
    }
    // Types a text into a field and leaves it.
    static void type(QLineEdit* e, const QString& text) {
        // QLineEdit::setText does not emit editingFinished, so the helper emits it to run the
        // handlers that react when an operator leaves a field.
        e->setText(text);
        emit e->editingFinished();
    }
    std::unique_ptr<settings::Settings> core;
    std::unique_ptr<gui::SettingsWindow> window;
};

// Each of the five pages must open through showPage and set the window title to captionOf of that
// page.
TEST_F(SettingsWindowTest, EachPageHasItsCaption) {
    // PALVORIN_SETTINGS_SHOTS names a folder for a picture of every page (run under Xvfb to look at them).
    const QString shots = qEnvironmentVariable("PALVORIN_SETTINGS_SHOTS");
    // Numbers the pictures 1 to 5 in the order of the page list.
    int n = 0;
    for (auto p : {Page::Directories, Page::Processing, Page::Capture, Page::Users, Page::FilterRules}) {
        ASSERT_TRUE(window->showPage(p));
        EXPECT_EQ(window->windowTitle().toStdString(), settings::captionOf(p));
        if (!shots.isEmpty()) {
            // Waits until the window is exposed, so that grab captures a painted window and not an
            // empty one.
            ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
            window->grab().save(shots + "/settings-" + QString::number(++n) + ".png");
        }
    }
    // A writer without user maintenance does not get the user page.
    login(6, foundation::AccessRight::Write);
    settings::Settings other(*ctx);
    gui::SettingsWindow w(other);
    // The message is registered before the action that raises it; showPage then refuses the user
    // page and returns false.
    op.expectMessage("Funktion nicht erlaubt");
    EXPECT_FALSE(w.showPage(Page::Users));
}

TEST_F(SettingsWindowTest, DirectoriesPageAddsAPath) {
    // The process id in the folder name keeps parallel runs apart; the folder is removed before
    // and after the test, so leftovers of a failed run do not count.
    const auto dir = std::filesystem::temp_directory_path() / ("palvorin-gui-dirs-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    // One existing row with folge 1, so the grid opens with exactly one line.
    conn().execute("insert into verzeichnisse (bezeichnung, pfad, folge, DatenID) values ('Daten', '/tmp', 1, 14)");
    ASSERT_TRUE(window->showPage(Page::Directories));
    auto* d = window->directories();
    EXPECT_EQ(d->grid()->rowCount(), 1);
    // Not a source row: its subfolder cells cannot be edited.
    EXPECT_FALSE(d->grid()->item(0, 3)->flags() & Qt::ItemIsEditable);
    // Add reveals the new-path panel and take-over hides it again; the new entry lands in the grid
    // and in verzeichnisse.
    d->addClicked();
    EXPECT_FALSE(d->newPathPanel()->isHidden());
    d->newName()->setText("Proben Außenstelle");
    d->newPath()->setText(QString::fromStdString(dir.string()));
    d->newExtension()->setText("*.mkg");
    d->takeOverClicked();
    EXPECT_TRUE(d->newPathPanel()->isHidden());
    EXPECT_EQ(d->grid()->rowCount(), 2);
    // The new row follows the existing one with folge 2, and its DatenID and name are
    // concatenated, giving "1Proben Außenstelle".
    EXPECT_EQ(scalar("select concat(DatenID, bezeichnung) from verzeichnisse where folge=2"), "1Proben Außenstelle");
    std::filesystem::remove_all(dir);
}

TEST_F(SettingsWindowTest, ProcessingPageScalesAndSaves) {
    ASSERT_TRUE(window->showPage(Page::Processing));
    auto* p = window->processing();
    // The field is scaled on leaving: typing "25" shows "2,5" with a decimal comma, and the value
    // is stored as 2.5.
    type(p->field("MilchMin"), "25");
    EXPECT_EQ(p->field("MilchMin")->text(), "2,5");
    // "7,40" stays as typed but is stored as 740, as the query at the save shows.
    type(p->field("PHMax"), "7,40");
    EXPECT_EQ(p->field("PHMax")->text(), "7,40");
    // QComboBox::setCurrentIndex does not emit activated, so the test emits it to run the handler
    // an operator's choice would run.
    p->batchKind()->setCurrentIndex(0);
    emit p->batchKind()->activated(0);
    // Batch kind 0 clears and disables PruefIt, and the kinds table then shows two rows.
    EXPECT_FALSE(p->box("PruefIt")->isChecked());
    EXPECT_FALSE(p->box("PruefIt")->isEnabled());
    EXPECT_EQ(p->kinds()->rowCount(), 2);
    p->saveClicked();
    // Reading the concatenation: MilchMin 2.5, PHMax 740, batchid 0, PruefIt "N".
    EXPECT_EQ(scalar("select concat(MilchMin,'/',PHMax,'/',batchid,PruefIt) from paramverarb"), "2.5/740/0N");
    // Registered before typing: "3" in MerkmalDezimal1 is refused with this message, and the field
    // falls back to "0".
    op.expectMessage(std::string(settings::kDecimalsWrong));
    type(p->field("MerkmalDezimal1"), "3");
    EXPECT_EQ(p->field("MerkmalDezimal1")->text(), "0");
}

TEST_F(SettingsWindowTest, CapturePageKeepsTheMilkingTimePair) {
    ASSERT_TRUE(window->showPage(Page::Capture));
    auto* c = window->capture();
    // Flag 3 is paired with flag 2; it can be checked only while flag 2 is on.
    c->flag(2)->click();
    c->flag(3)->click();
    EXPECT_TRUE(c->flag(3)->isChecked());
    // Turning flag 2 off again clears flag 3 and disables it.
    c->flag(2)->click();
    EXPECT_FALSE(c->flag(3)->isChecked());
    EXPECT_FALSE(c->flag(3)->isEnabled());
    c->mandatory(4)->click();  // no text: stays off
    EXPECT_FALSE(c->mandatory(4)->isChecked());
    c->saveClicked();
    // After the clicks, nothing is left switched on, so Checker and check4 together come out as
    // zeros only.
    EXPECT_EQ(scalar("select concat(Checker, check4) from paramerfass"), "0000000");
}

TEST_F(SettingsWindowTest, UsersPageNeverShowsAPassword) {
    // Plants a stored value containing "argon" for user 6, so any grid cell that showed the
    // password column would be caught by the loop below.
    conn().execute("update user_db set Password='$argon2id$v=19$geheim' where Usernr=6");
    ASSERT_TRUE(window->showPage(Page::Users));
    auto* u = window->users();
    ASSERT_EQ(u->list()->rowCount(), 2);  // 6 and 99
    for (int r = 0; r < u->list()->rowCount(); ++r)
        for (int c = 0; c < u->list()->columnCount(); ++c)
            EXPECT_FALSE(u->list()->item(r, c)->text().contains("argon")) << r << "/" << c;
    // New stays disabled until the new user has been saved.
    u->newClicked();
    EXPECT_FALSE(u->newButton()->isEnabled());
    type(u->field(settings::UserField::User), "Neue Kollegin");
    // "L" is accepted for AllowTRA, as the stored "LJ" shows below.
    type(u->field(settings::UserField::AllowTRA), "L");
    // Registered before the next line: "X" for AllowERF is refused with kOnlyJN and the field is
    // emptied.
    op.expectMessage(std::string(settings::kOnlyJN));
    type(u->field(settings::UserField::AllowERF), "X");
    EXPECT_TRUE(u->field(settings::UserField::AllowERF)->text().isEmpty());
    type(u->field(settings::UserField::AllowERF), "J");
    // The two entries differ, so the first save only raises kPasswordsDiffer and writes no row.
    u->password()->setText("Sommer2024");
    u->repeated()->setText("Sommer2025");
    op.expectMessage(std::string(settings::kPasswordsDiffer));
    u->saveClicked();
    u->repeated()->setText("Sommer2024");
    // With matching entries the save goes through, New is enabled again, and the list grows to
    // three rows.
    u->saveClicked();
    EXPECT_TRUE(u->newButton()->isEnabled());
    EXPECT_EQ(u->list()->rowCount(), 3);
    // The stored password begins with "$argon2id" and not with the typed text.
    EXPECT_EQ(scalar("select concat(AllowTRA, AllowERF, left(Password, 9)) from user_db where User='Neue Kollegin'"),
              "LJ$argon2id");
}

TEST_F(SettingsWindowTest, FilterPageAsksForTheVariableBeforeItTests) {
    // Two batches, so a filter on kasten = "10020" must select exactly one of them.
    conn().execute("insert into work_batch_neu (block, kasten, kurzname) values (1, '10010', 'Hof Bäumer'), (2, '10020', 'Gut Au')");
    ASSERT_TRUE(window->showPage(Page::FilterRules));
    auto* f = window->filterRules();
    ASSERT_EQ(f->rules()->count(), 4);
    f->rules()->setCurrentRow(3);  // Regel 4: kasten = variable 1
    EXPECT_EQ(f->field(1)->currentText(), "MKG-Batch");
    EXPECT_TRUE(f->value(1)->text().isEmpty());
    EXPECT_FALSE(f->field(2)->isEnabled());
    // Testing a rule with a variable first opens the variable panel; the selection runs only after
    // the variable has been entered.
    f->testClicked();
    ASSERT_FALSE(f->variablePanel()->isHidden());
    EXPECT_EQ(f->variableQuestion()->text().toStdString(), settings::kAskVariable1);
    f->variableValue()->setText("10020");
    op.expectMessage("Es wurden 1 Datensätze selektiert");
    f->variableEntered();
    EXPECT_TRUE(f->variablePanel()->isHidden());
    // A second line with a link.
    f->link()->setCurrentIndex(f->link()->findText("Oder"));
    emit f->link()->activated(f->link()->currentIndex());
    EXPECT_TRUE(f->field(2)->isEnabled());
    f->field(2)->setCurrentIndex(f->field(2)->findText("Betrieb-Name"));
    f->op(2)->setCurrentIndex(f->op(2)->findText("wie"));
    f->value(2)->setText("Bäumer");
    f->value(1)->setText("10020");
    f->saveClicked();
    // "Oder" becomes or, and "wie" becomes like with the value wrapped in %; both values are
    // quoted.
    EXPECT_EQ(scalar("select Wert from filter where ID=94"), "where kasten = \"10020\" or kurzname like \"%Bäumer%\"");
}

}  // namespace
}  // namespace palvorin::test
