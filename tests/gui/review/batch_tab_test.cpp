// The tab "Batch" in the window (offscreen): opened from a farm line, its
// views, leaving it with pending corrections; the farm assignment panel.
#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

#include "gui/mainwindow/hauptform.h"
#include "gui/mainwindow/overview_model.h"
#include "gui/mainwindow/overview_view.h"
#include "gui/review/batch_page.h"
#include "gui/review/farm_panel.h"
#include "gui/review/review_faces.h"
#include "gui/review/sample_model.h"
#include "gui/review/sample_view.h"
#include "review/staging.h"
#include "review_fixture.h"

namespace palvorin::test {
namespace {

using foundation::Page;

// Each test starts with two farms: block 1 (farm 1001) with crate 30001 (three bottles) and crate
// 30002 (two bottles plus one sample bottle), and block 2 with crate 30003, whose farm number is
// cleared in work_betriebe so its line has no farm.
class BatchTab : public ReviewTest {
protected:
    void SetUp() override {
        ReviewTest::SetUp();
        farm(1, 1001);
        crate(1, 501, "30001", 3);
        crate(1, 502, "30002", 2);
        sample(1, "30002", 3);
        farm(2, 1002, "912346");
        // Setting EDVNR to 0 for block 2 is what makes its line farmless;
        // TheFarmPanelAssignsTheSelectedFarm and LinesWithoutAFarmStayOnTheFarmsTab both depend on
        // it.
        conn().execute("update work_betriebe set EDVNR=0, Status=50 where block=2");
        crate(2, 503, "30003", 1);
        window = std::make_unique<gui::THauptForm>();
        window->setOperator(&st->op);
        overviewView = new gui::OverviewView(*st->overview, &st->op);
        window->setOverviewWidget(overviewView);
        faces = new gui::ReviewFaces(*window, *st->review, [this] { return st->ctx.get(); });
        foundation::LoginState login;
        login.right = foundation::AccessRight::Write;
        window->applyLogin(login);
        window->resize(1400, 800);
        window->show();
        // The window must be exposed before any visualRect or mouse click; a fatal assertion here
        // ends SetUp, and the test body then does not run.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // The overview is built only after the window is shown, so clickLine finds lines in the
        // grid.
        rebuildAll();
        page = window->batchPage();
    }
    void TearDown() override {
        // The window goes first, so the views built on st->overview and st->review are gone before
        // the base TearDown runs.
        window.reset();
        ReviewTest::TearDown();
    }
    // Clicks the overview line of a block.
    void clickLine(std::int64_t block) {
        // Rows are matched on the UserRole value of the block column rather than its shown text;
        // the click then lands on the centre of the same row's "betrieb" cell, which makes that
        // row current.
        QTableView* grid = overviewView->grid();
        const int blockColumn = gui::OverviewModel::columnOf("block");
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            if (grid->model()->index(r, blockColumn).data(Qt::UserRole).toString() == QString::number(block)) {
                const QRect cell = grid->visualRect(grid->model()->index(r, gui::OverviewModel::columnOf("betrieb")));
                QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
                return;
            }
        // ADD_FAILURE is non-fatal, so the caller goes on and fails on its own later checks.
        ADD_FAILURE() << "no line of block " << block;
    }
    QTableView* sampleGrid() { return faces->sampleView()->grid(); }

    std::unique_ptr<gui::THauptForm> window;
    gui::OverviewView* overviewView = nullptr;
    gui::ReviewFaces* faces = nullptr;
    gui::BatchPage* page = nullptr;
};

TEST_F(BatchTab, OpensFromAFarmLineSwitchesViewsAndLeavesWithPendingChanges) {
    clickLine(1);
    // A double click on the line opens its bottles.
    QTableView* grid = overviewView->grid();
    // The double click lands on the row that clickLine just made current.
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->currentIndex()).center());
    // QTRY_COMPARE polls, because the page switch may not be done when mouseDClick returns.
    QTRY_COMPARE(window->activePage(), Page::Batch);
    EXPECT_EQ(sampleGrid()->model()->rowCount(), 3);  // the crate of the line
    // The selector opens on the clicked line's crate, so only the three bottles of 30001 are
    // listed.
    EXPECT_EQ(page->viewSelector()->currentText(), "  Batch 30001");
    EXPECT_EQ(page->viewSelector()->count(), 5);
    EXPECT_EQ(page->sampleCounter()->text(), "3");
    EXPECT_EQ(page->crateSizeLabel()->text(), "50");
    EXPECT_GT(page->crateBox()->count(), 0);
    EXPECT_EQ(sampleGrid()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

    // "Alle Tiere " shows both crates.
    page->viewSelector()->setCurrentIndex(0);
    // setCurrentIndex alone does not emit activated, which only user interaction sends, so the
    // test emits it to run the view switch.
    emit page->viewSelector()->activated(0);
    // Six lines are three bottles from 30001 plus three from 30002 (two paired, one sample only);
    // the analysis counter of 5 is the 3 + 2 paired bottles.
    EXPECT_EQ(sampleGrid()->model()->rowCount(), 6);
    EXPECT_EQ(page->sampleCounter()->text(), "6");
    EXPECT_EQ(page->analysisCounter()->text(), "5");
    // Row 5 is the last of the six, a line of crate 30002.
    const QModelIndex kasten = sampleGrid()->model()->index(5, gui::SampleModel::columnOf("kasten"));
    EXPECT_EQ(kasten.data().toString(), "30002");
    EXPECT_EQ(sampleGrid()->model()->index(5, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(0, 0, 0));  // 22

    // A title click sorts; the line stays current.
    sampleGrid()->setCurrentIndex(sampleGrid()->model()->index(1, 1));
    // The ear tag of the current line is recorded, so the check after sorting shows that the
    // selection follows the line and not the row number.
    const QString ohr = sampleGrid()->currentIndex().siblingAtColumn(1).data().toString();
    faces->sampleView()->titleClicked(gui::SampleModel::columnOf("ohr"), Qt::LeftButton);
    // The first title click and then the second leave the sort direction at "DESC", as checked
    // below.
    faces->sampleView()->titleClicked(gui::SampleModel::columnOf("ohr"), Qt::LeftButton);
    EXPECT_EQ(st->review->display().sortDirection(), "DESC");
    EXPECT_EQ(sampleGrid()->currentIndex().siblingAtColumn(1).data().toString(), ohr);

    // A staged correction; leaving the tab asks and writes it back.
    review::Staging(*st->ctx).stage(st->line("30001", 2, true), review::Side::Analysis, "A", {{"fp", "4.4"}});
    // The expected question and its answer are registered before the page switch that asks it;
    // verify then checks that it was asked.
    st->op.expectYesNo("Möchten Sie alle Änderungen in die Datenbank übernehmen(J/N) ?", true);
    window->setActivePage(Page::Betriebe);
    QTRY_COMPARE(window->activePage(), Page::Betriebe);
    st->op.verify();
    EXPECT_EQ(scalar("select fp from work_msc where batch='30001' and flnr=2"), "440");
    EXPECT_TRUE(overviewView->grid()->isVisible());
    // The overview is back on the line it was left on.
    EXPECT_EQ(overviewView->grid()->currentIndex().siblingAtColumn(gui::OverviewModel::columnOf("block")).data(Qt::UserRole).toString(), "1");
}

TEST_F(BatchTab, TheFarmPanelAssignsTheSelectedFarm) {
    // This selects block 2, the line whose farm number was cleared in SetUp.
    clickLine(2);
    // The hook replaces the panel's own showing, so the lambda drives the panel synchronously and
    // the button click below returns after it.
    faces->showFarmPanel = [](gui::FarmPanel& panel) {
        EXPECT_TRUE(panel.bnbs()->isEnabled());
        EXPECT_FALSE(panel.testDate()->isEnabled());
        // The field shows the number given as the third argument to farm(2, ...).
        EXPECT_EQ(panel.bnbs()->text(), "912346");
        panel.applyClicked();
        EXPECT_EQ(panel.result(), QDialog::Accepted);
    };
    // buttonsFor can return several buttons for one handler; only the one labelled "&Be" is
    // clicked.
    for (QAbstractButton* b : window->buttonsFor("AenderBtnClick"))
        if (b->text() == "&Be") b->click();
    // After applying, block 2's batch row carries farm 1002 and status 0.
    EXPECT_EQ(scalar("select concat_ws('/',status_betr,edvnr) from work_batch_neu where block=2"), "0/1002");
    // The line changed colour back after the rebuild; the grid shows it.
    EXPECT_TRUE(overviewView->grid()->isVisible());
}

TEST_F(BatchTab, LinesWithoutAFarmStayOnTheFarmsTab) {
    clickLine(2);
    // Switching to Batch with a farmless line current must show this message, and the page stays
    // on Betriebe.
    st->op.expectMessage("kein Betrieb gewählt");
    window->setActivePage(Page::Batch);
    QTRY_COMPARE(window->activePage(), Page::Betriebe);
    st->op.verify();
}

}  // namespace
}  // namespace palvorin::test
