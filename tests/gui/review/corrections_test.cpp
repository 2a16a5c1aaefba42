// The correction panels of "Batch" in the window (offscreen): each opens
// from its speed button and from its function key and applies one change;
// the panel of the group deletion deletes what its choice names.
#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

#include "gui/maintenance/group_deletion_panel.h"
#include "gui/mainwindow/hauptform.h"
#include "gui/mainwindow/overview_model.h"
#include "gui/mainwindow/overview_view.h"
#include "gui/review/additional_results_panel.h"
#include "gui/review/analysis_panels.h"
#include "gui/review/bottle_shift_panel.h"
#include "gui/review/correction_faces.h"
#include "gui/review/review_faces.h"
#include "gui/review/sample_change_panel.h"
#include "gui/review/sample_model.h"
#include "gui/review/sample_view.h"
#include "maintenance/group_deletion.h"
#include "review/analysis_entry.h"
#include "review/sample_change.h"
#include "review_fixture.h"

namespace palvorin::test {
namespace {

using foundation::Page;

// Crate 30001: bottles 1-3 paired (analyser block 501), bottle 4 a sample
// without analysis; bottle 2 has an additional result.
class CorrectionPanels : public ReviewTest {
protected:
    void SetUp() override {
        ReviewTest::SetUp();
        farm(1, 1001);
        crate(1, 501, "30001", 3);
        sample(1, "30001", 4);
        // The code 91 description is what the additional results panel shows in its third column.
        conn().execute("insert into schl_untersuchungsart (Code, Beschreibung) values (91, 'Ketose-Index')");
        conn().execute("insert into work_msc_zusatzfelder (lfdnr_msc, batch_msc, Flasche, folge, wert, nachkomma, UartCode) "
                       "select LfdNr, BATCH, FLNR, 1, 0.125, 3, 91 from work_msc where batch='30001' and flnr=2");
        window = std::make_unique<gui::THauptForm>();
        window->setOperator(&st->op);
        overviewView = new gui::OverviewView(*st->overview, &st->op);
        window->setOverviewWidget(overviewView);
        auto context = [this] { return st->ctx.get(); };
        faces = new gui::ReviewFaces(*window, *st->review, context);
        corrections = new gui::CorrectionFaces(*window, *st->review, *faces->sampleView(), context);
        foundation::LoginState login;
        login.right = foundation::AccessRight::Write;
        window->applyLogin(login);
        window->resize(1400, 800);
        window->show();
        // Both waits are needed: key presses in press() and the focus check in the group deletion
        // test only work in an active window.
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        rebuildAll();
        // Opening the batch in SetUp means every test starts on the Batch page, with the bottles
        // of 30001 in the sample grid.
        openBatch();
    }
    void TearDown() override {
        window.reset();
        ReviewTest::TearDown();
    }
    // A double click on the farm's overview line opens its crate on "Batch".
    void openBatch() {
        QTableView* grid = overviewView->grid();
        const int blockColumn = gui::OverviewModel::columnOf("block");
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            if (grid->model()->index(r, blockColumn).data(Qt::UserRole).toString() == "1") {
                const QRect cell = grid->visualRect(grid->model()->index(r, gui::OverviewModel::columnOf("betrieb")));
                QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
                QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
                break;
            }
        QTRY_COMPARE(window->activePage(), Page::Batch);
    }
    QTableView* sampleGrid() { return faces->sampleView()->grid(); }
    // The grid's current line: the line of a sample (or analysis) bottle.
    void goTo(int bottle, bool analysisSide = false) {
        // Bottles are looked up in the display's result set, not in the grid model; its row r is
        // used as the grid row, so both must list the lines in the same order.
        const db::ResultSet& lines = st->review->display().lines();
        for (std::size_t r = 0; r < lines.rowCount(); ++r)
            if (lines.at(r, analysisSide ? "flnr_msc" : "flnr_mkg").toInt() == bottle) {
                sampleGrid()->setCurrentIndex(sampleGrid()->model()->index(int(r), 1));
                return;
            }
        ADD_FAILURE() << "no line of bottle " << bottle;
    }
    void click(const char* handler) {
        const auto buttons = window->buttonsFor(QString::fromUtf8(handler));
        // A fatal assertion in a helper returns only from the helper; the test then goes on and
        // fails on its own later checks.
        ASSERT_FALSE(buttons.isEmpty()) << handler;
        ASSERT_TRUE(buttons.front()->isEnabled()) << handler;
        buttons.front()->click();
    }
    // A function key pressed in the grid.
    void press(Qt::Key key, Qt::KeyboardModifiers mods = {}) {
        // Focus goes to the grid first, so the function key reaches the grid's key handling and
        // not another widget.
        sampleGrid()->setFocus();
        QTest::keyClick(sampleGrid(), key, mods);
    }
    std::string lineOf(int bottle, const char* what) {
        // Reads one column expression of a bottle's line from work_anzeige_neu for user_id 7,
        // matched on the sample bottle number.
        return scalar(std::string("select ") + what + " from work_anzeige_neu where user_id=7 and flnr_mkg=" + db::n(bottle));
    }

    std::unique_ptr<gui::THauptForm> window;
    gui::OverviewView* overviewView = nullptr;
    gui::ReviewFaces* faces = nullptr;
    gui::CorrectionFaces* corrections = nullptr;
};

TEST_F(CorrectionPanels, SampleChangeFromButtonAndKey) {
    int shown = 0;
    // The panel is opened twice, once from the button and once from F2; shown picks a different
    // ear tag each time, so both paths leave their own result.
    corrections->showSampleChangePanel = [&](gui::SampleChangePanel& panel) {
        ++shown;
        QLineEdit* tag = panel.field(review::SampleField::EarTag);
        ASSERT_TRUE(tag);
        EXPECT_EQ(panel.field(review::SampleField::Bottle)->text(), "2");
        tag->setText(shown == 1 ? "DE0111222333" : "DE0444555666");
        panel.applyClicked();
        EXPECT_EQ(panel.result(), QDialog::Accepted);
    };
    goTo(2);
    click("Probedaten ändern");
    // The first change writes the ear tag and marks the line with action "A".
    EXPECT_EQ(lineOf(2, "concat_ws('/',ohr,AktionMKG)"), "DE0111222333/A");
    goTo(2);
    press(Qt::Key_F2);
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(lineOf(2, "ohr"), "DE0444555666");
}

TEST_F(CorrectionPanels, NewBottleFromButtonAndKey) {
    int shown = 0;
    corrections->showNewBottlePanel = [&](gui::NewBottlePanel& panel) {
        ++shown;
        EXPECT_TRUE(panel.windowTitle().contains("30001"));
        // The second opening, from F6, is only closed, so the count of 2 shows that the key opens
        // the panel too.
        if (shown == 2) {
            panel.closeClicked();
            return;
        }
        gui::AnalysisForm* f = panel.form();
        // Bottle 4 has no analysis yet; the fat value "412" is stored as 4.12.
        f->setFields({"4", "412", "340", "480", "150", "22", "660", ""});
        panel.applyClicked();
        // After applying, the bottle field is empty again, so the panel can take another bottle.
        EXPECT_EQ(f->field(review::AnalysisField::Bottle)->text(), "");
        panel.closeClicked();
    };
    click("MSC-Flasche einfügen");
    EXPECT_EQ(lineOf(4, "concat_ws('/',flnr_msc,fp,AktionMSC)"), "4/4.12/I");
    press(Qt::Key_F6);
    EXPECT_EQ(shown, 2);
}

TEST_F(CorrectionPanels, AnalysisChangeFromButtonAndKey) {
    int shown = 0;
    corrections->showAnalysisChangePanel = [&](gui::AnalysisChangePanel& panel) {
        ++shown;
        // The fat field has the cursor: its comma is gone while it is typed in.
        QLineEdit* fat = panel.form()->field(review::AnalysisField::Fat);
        // The second opening shows "395" because the first change stored 3.95.
        EXPECT_EQ(fat->text(), shown == 1 ? "412" : "395");
        EXPECT_EQ(panel.form()->field(review::AnalysisField::Protein)->text(), "3,40");
        fat->setText(shown == 1 ? "395" : "3,85");
        panel.applyClicked();
        EXPECT_EQ(panel.result(), QDialog::Accepted);
    };
    goTo(1);
    click("MSC-Flasche ändern");
    EXPECT_EQ(lineOf(1, "concat_ws('/',fp,AktionMSC)"), "3.95/A");
    goTo(1);
    press(Qt::Key_F6, Qt::ShiftModifier);
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(lineOf(1, "fp"), "3.85");
}

TEST_F(CorrectionPanels, BottleShiftFromButtonAndKey) {
    int shown = 0;
    corrections->showShiftPanel = [&](gui::BottleShiftPanel& panel) {
        ++shown;
        // The title shows which shift was chosen: the button on a sample line shifts within the
        // crate, and F9 on an analysis line shifts within the batch.
        EXPECT_EQ(panel.windowTitle(), shown == 1 ? "Aufrücken von Flaschen innerhalb eines Kastens"
                                                  : "Aufrücken von Flaschen innerhalb eines Batches");
        panel.newNumber()->setText("5");
        panel.applyClicked();
        EXPECT_EQ(panel.result(), QDialog::Accepted);
    };
    goTo(4);
    click("MKG-Flaschen aufrücken");
    // Sample bottle 4, which had no analysis, now sits as bottle 5, still without an analysis
    // number.
    EXPECT_EQ(lineOf(5, "concat_ws('/',ohr,ifnull(flnr_msc,'-'))"), "DE03480100104/-");
    // The second shift starts from analysis bottle 3; afterwards exactly one line of 30001 carries
    // analysis bottle 5.
    goTo(3, true);
    press(Qt::Key_F9);
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(count("select count(*) from work_anzeige_neu where user_id=7 and flnr_msc=5 and batch='30001'"), 1);
}

TEST_F(CorrectionPanels, ListCommandsFromTheirButtons) {
    goTo(3);
    // From bottle 3, this gives the sample-only bottle 4 an analysis bottle 4 with action "I".
    click("Leerflaschen erzeugen");
    EXPECT_EQ(lineOf(4, "concat_ws('/',flnr_msc,AktionMSC)"), "4/I");
    st->db.execute("update work_anzeige_neu set MyCheck='1' where user_id=7 and flnr_mkg=1");
    // The mark is set straight in the table, so the view is reloaded for the delete command to see
    // it.
    st->review->display().reloadView();
    click("Flasche löschen");
    // After the delete, one line of analysis bottle 1 remains, with its crate shown as "(30001)".
    EXPECT_EQ(count("select count(*) from work_anzeige_neu where user_id=7 and kasten='(30001)' and flnr_msc=1"), 1);
}

TEST_F(CorrectionPanels, AdditionalResultsFollowTheLine) {
    goTo(2);
    press(Qt::Key_F12);
    gui::AdditionalResultsPanel* panel = corrections->additionalResultsPanel();
    ASSERT_TRUE(panel->isVisible());
    ASSERT_EQ(panel->grid()->rowCount(), 1);
    // The value 0.125 stored with three decimals is shown with a comma and all three decimals.
    EXPECT_EQ(panel->grid()->item(0, 1)->text(), "0,125");
    EXPECT_EQ(panel->grid()->item(0, 2)->text(), "Ketose-Index");
    goTo(1);
    // The panel follows the current line: bottle 1 has no additional results.
    EXPECT_EQ(panel->grid()->rowCount(), 0);
    // Read again from the button on a crate view: it stays and follows on.
    click("Zusatzfeld(er) anzeigen je Flasche");
    EXPECT_TRUE(panel->isVisible());
    goTo(2);
    EXPECT_EQ(panel->grid()->rowCount(), 1);
}

TEST_F(CorrectionPanels, GroupDeletionPanelDeletesTheChosenGroup) {
    // Two print rows with different export tags give the deletion choice something to tell apart.
    conn().execute("insert into work_anzeige_print (ExportTag, block) values ('20240304', 1), ('20240305', 1)");
    // Leaves the Batch page that SetUp opened, so the panel runs from the farm tab.
    window->setActivePage(Page::Betriebe);
    QTRY_COMPARE(window->activePage(), Page::Betriebe);
    maintenance::GroupDeletion deletion(*st->ctx, *st->rebuild);
    ASSERT_TRUE(deletion.open(true));
    gui::GroupDeletionPanel panel(deletion, st->op, window.get());
    panel.show();
    panel.choice(2)->click();
    // Choosing option 2 moves the focus to its date field, but only while the panel's window is
    // active, hence the alternative.
    EXPECT_TRUE(panel.date(2)->hasFocus() || !panel.isActiveWindow());
    EXPECT_FALSE(panel.choice(0)->isChecked());
    panel.date(2)->setText("05.03.2024");
    panel.okClicked();
    EXPECT_FALSE(panel.isVisible());
    // Only the row of the second export tag remains after OK.
    EXPECT_EQ(scalar("select group_concat(ExportTag) from work_anzeige_print"), "20240305");
}

}  // namespace
}  // namespace palvorin::test
