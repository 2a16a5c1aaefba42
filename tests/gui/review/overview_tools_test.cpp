// The overview's tools in the window (offscreen): the rename and delete
// panels, the quick filters with their value panel and the column switch,
// the tab "Stamm", and the window "Adress-Info" with its detail.
#include <QAbstractButton>
#include <QCoreApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

#include "gui/mainwindow/filter_faces.h"
#include "gui/mainwindow/hauptform.h"
#include "gui/mainwindow/overview_model.h"
#include "gui/mainwindow/overview_view.h"
#include "gui/mainwindow/value_panel.h"
#include "gui/review/address_info_window.h"
#include "gui/review/delete_panel.h"
#include "gui/review/maintenance_faces.h"
#include "gui/review/master_record_view.h"
#include "gui/review/masterdata_faces.h"
#include "gui/review/rename_panel.h"
#include "gui/review/review_faces.h"
#include "processing/quick_filters.h"
#include "review_fixture.h"

namespace palvorin::test {
namespace {

using foundation::Page;

// With PALVORIN_SCREENSHOT_DIR set (a run under Xvfb), a window is saved there to be looked at.
void snapshot(QWidget* w, const char* name) {
    // Without the variable set, nothing is saved and the tests run the same.
    const QString dir = qEnvironmentVariable("PALVORIN_SCREENSHOT_DIR");
    if (!dir.isEmpty()) w->grab().save(dir + "/" + name + ".png");
}

class OverviewTools : public ReviewTest {
protected:
    void SetUp() override {
        ReviewTest::SetUp();
        farm(1, 1001);
        crate(1, 501, "30001", 3);
        crate(1, 502, "30002", 2);
        farm(2, 1002, "09123457");
        crate(2, 503, "30003", 1);
        // Farm 1001 gets an address with umlauts and output option "D"; the Stamm and Adress-Info
        // tests read these values back.
        conn().execute("update stamm_adr set NAME='Müller', ORT='Ährenfeld', AusBetr='D' where EDVNR=1001");
        conn().execute("update work_betriebe set PRM_orig='A'");
        // filterFaces keeps a reference to filters, so TearDown destroys the window before
        // filters.
        filters = std::make_unique<processing::QuickFilters>(*st->rebuild);
        window = std::make_unique<gui::THauptForm>();
        window->setOperator(&st->op);
        overviewView = new gui::OverviewView(*st->overview, &st->op);
        window->setOverviewWidget(overviewView);
        auto context = [this] { return st->ctx.get(); };
        // The ReviewFaces object is not kept; only its effect on the window is needed.
        new gui::ReviewFaces(*window, *st->review, context);
        maintenance = new gui::MaintenanceFaces(*window, *st->rebuild, context);
        filterFaces = new gui::FilterFaces(*window, *overviewView, *filters, context);
        master = new gui::MasterDataFaces(*window, *st->review, context);
        foundation::LoginState login;
        login.right = foundation::AccessRight::Write;
        window->applyLogin(login);
        window->resize(1400, 800);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        rebuildAll();
    }
    void TearDown() override {
        window.reset();
        filters.reset();
        ReviewTest::TearDown();
    }
    // Block 1 has two crates, so a line is identified by block and crate together.
    void clickLine(std::int64_t block, const QString& kasten) {
        QTableView* grid = overviewView->grid();
        for (int r = 0; r < grid->model()->rowCount(); ++r) {
            const auto at = [&](const char* c) { return grid->model()->index(r, gui::OverviewModel::columnOf(c)).data(Qt::UserRole).toString(); };
            if (at("block") == QString::number(block) && at("kasten") == kasten) {
                const QRect cell = grid->visualRect(grid->model()->index(r, gui::OverviewModel::columnOf("betrieb")));
                QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
                return;
            }
        }
        ADD_FAILURE() << "no line " << block << " " << kasten.toStdString();
    }
    // Unlike the click helper in the other test files, this does not check that the button is
    // enabled.
    void press(const char* handler) {
        const auto buttons = window->buttonsFor(handler);
        ASSERT_FALSE(buttons.isEmpty()) << handler;
        buttons.front()->click();
    }
    int gridRows() { return overviewView->grid()->model()->rowCount(); }

    std::unique_ptr<processing::QuickFilters> filters;
    std::unique_ptr<gui::THauptForm> window;
    gui::OverviewView* overviewView = nullptr;
    gui::MaintenanceFaces* maintenance = nullptr;
    gui::FilterFaces* filterFaces = nullptr;
    gui::MasterDataFaces* master = nullptr;
};

TEST_F(OverviewTools, TheRenamePanelAllowsOneChangeAndRenames) {
    clickLine(1, "30002");
    maintenance->showRenamePanel = [](gui::RenamePanel& panel) {
        EXPECT_EQ(panel.crateField()->text(), "30002");
        EXPECT_TRUE(panel.batchField()->isEnabled());
        QTest::keyClick(panel.crateField(), Qt::Key_Backspace);
        // Backspace and "8" turn the crate number 30002 into 30008.
        QTest::keyClicks(panel.crateField(), "8");
        // Once the crate field is edited, the batch field is disabled and painted blue.
        EXPECT_FALSE(panel.batchField()->isEnabled()) << "only one number per command";
        EXPECT_EQ(panel.batchField()->palette().color(QPalette::Disabled, QPalette::Base), QColor(0, 0, 255));
        panel.applyClicked();
        EXPECT_EQ(panel.result(), QDialog::Accepted);
    };
    // Renaming asks this question because no batch on the analysis side matches the new crate.
    st->op.expectYesNo("Keinen passenden Batch auf der Gegenseite gefunden. Trotzdem fortfahren ? (J/N)", true);
    press("UmbennenBtnClick");
    st->op.verify();
    // Both bottles of the old crate 30002 now carry 30008.
    EXPECT_EQ(count("select count(*) from work_mkg where kasten='30008'"), 2);
    // The renamed line is drawn blue until the next rebuild.
    const auto* model = overviewView->grid()->model();
    bool blue = false;
    // The loop keeps the colour of the last line showing 30008.
    for (int r = 0; r < model->rowCount(); ++r)
        if (model->index(r, gui::OverviewModel::columnOf("kasten")).data().toString() == "30008")
            blue = model->index(r, 2).data(Qt::ForegroundRole).value<QColor>() == gui::OverviewModel::kBlue;
    EXPECT_TRUE(blue);
}

TEST_F(OverviewTools, TheDeletePanelsBoxesAndOk) {
    clickLine(1, "30001");
    maintenance->showDeletePanel = [](gui::DeletePanel& panel) {
        EXPECT_TRUE(panel.mkgBox()->isEnabled());
        // "All" stays disabled until the mkg box is checked; checking "all" also checks the msc
        // box.
        EXPECT_FALSE(panel.allBox()->isEnabled());
        panel.mkgBox()->click();
        EXPECT_TRUE(panel.allBox()->isEnabled());
        panel.allBox()->click();
        EXPECT_TRUE(panel.mscBox()->isChecked());
        panel.okClicked();
        EXPECT_EQ(panel.result(), QDialog::Accepted);
    };
    // Block 1 has two crates and two batches, hence the counts in the question.
    st->op.expectYesNo("Es werden 2 Kästen und 2 Batches gelöscht, weiter ?", true);
    press("LoeschBtnClick");
    st->op.verify();
    EXPECT_EQ(count("select count(*) from work_mkg where block=1"), 0);
    EXPECT_EQ(count("select count(*) from work_mkg where block=2"), 1);
    // The batch rows of block 1 are kept but flagged with SchonUPD='1'.
    EXPECT_EQ(count("select count(*) from work_batch_neu where block=1 and SchonUPD='1'"), 2);
}

TEST_F(OverviewTools, QuickFiltersAskThroughTheValuePanelAndTheColumnsSwitch) {
    // The panel itself: Enter answers.
    {
        // Used on its own, the panel shows the prompt built by valuePrompt, and Return takes the
        // typed value as the answer.
        gui::ValuePanel panel(QString::fromStdString(processing::valuePrompt("Betrieb")));
        EXPECT_EQ(panel.label()->text(), "Bitte Wert für Variable \" Betrieb \" eingeben : ");
        QTest::keyClicks(panel.field(), "0912");
        QTest::keyClick(panel.field(), Qt::Key_Return);
        EXPECT_EQ(panel.answer(), "0912");
    }
    const int all = gridRows();
    QStringList asked;
    // The hook stands in for the value panel and answers with farm 2's number, so the filter
    // leaves farm 2's single line.
    filterFaces->askValue = [&asked](const QString& prompt) {
        asked << prompt;
        return QStringLiteral("09123457");
    };
    // The expected question is registered before pressing the button, and verify checks it
    // afterwards.
    press("SpeedButton3Click");
    EXPECT_EQ(asked, QStringList{"Bitte Wert für Variable \" Betrieb \" eingeben : "});
    EXPECT_EQ(gridRows(), 1);
    EXPECT_TRUE(window->buttonsFor("SpeedButton3Click").front()->isChecked());
    // A title sort keeps the filter.
    overviewView->titleClicked(gui::OverviewModel::columnOf("kasten"));
    EXPECT_EQ(gridRows(), 1);
    // This button clears the filter: all lines come back and the filter button is unchecked.
    press("SpeedButton8Click");
    EXPECT_EQ(gridRows(), all);
    EXPECT_FALSE(window->buttonsFor("SpeedButton3Click").front()->isChecked());

    // "&V" hides "Sendername" and four more, and shows them again.
    const int sn = gui::OverviewModel::columnOf("sn");
    // The same button hides the five columns and, pressed again, shows them.
    press("SpeedButton1Click");
    for (const char* c : {"sn", "ausg", "mscid1", "mscid2", "mscid3"})
        EXPECT_TRUE(overviewView->grid()->isColumnHidden(gui::OverviewModel::columnOf(c))) << c;
    press("SpeedButton1Click");
    EXPECT_FALSE(overviewView->grid()->isColumnHidden(sn));
    EXPECT_EQ(overviewView->grid()->model()->headerData(sn, Qt::Horizontal).toString(), "Sender-\nName");

    // "&Z" after two view actions.
    st->op.expectYesNo("Es können 1 Aktionen zurückgesetzt werden J/N", true);
    press("SpeedButton2Click");
    st->op.verify();
}

TEST_F(OverviewTools, TheStammTabShowsTheFarmAndSaves) {
    clickLine(1, "30001");
    window->setActivePage(Page::Stamm);
    QTRY_COMPARE(window->activePage(), Page::Stamm);
    gui::MasterRecordView* view = master->stammView();
    // Row 0 of the address list joins name and place; row 6 holds the name alone.
    EXPECT_EQ(view->addressList()->item(0, 1)->text(), "Müller, Hof Ährenfeld");
    EXPECT_EQ(view->addressList()->item(6, 1)->text(), "Müller");
    EXPECT_EQ(view->field("PRM_orig")->text(), "A");
    QComboBox* ausgabe = view->option("AusBetr");
    EXPECT_EQ(ausgabe->currentText(), "D");
    EXPECT_TRUE(ausgabe->isEnabled());
    EXPECT_FALSE(view->option("HOST")->isEnabled());
    snapshot(window.get(), "stamm");
    ausgabe->setCurrentIndex(ausgabe->findText("M"));
    // setCurrentIndex does not emit activated, so the test emits it to record the change before
    // saving.
    emit ausgabe->activated(ausgabe->currentIndex());
    press("Stamm:Speichern");
    EXPECT_EQ(scalar("select AusBetr from stamm_adr where EDVNR=1001"), "M");
    // Saving master data sets the rebuild mode to ReopenOnly.
    EXPECT_EQ(st->rebuild->mode(), processing::mode::ReopenOnly);

    // Readers look but do not save.
    window->setActivePage(Page::Betriebe);
    foundation::LoginState reader;
    reader.right = foundation::AccessRight::Read;
    window->applyLogin(reader);
    st->ctx->right = foundation::AccessRight::Read;
    window->setActivePage(Page::Stamm);
    QTRY_COMPARE(window->activePage(), Page::Stamm);
    EXPECT_FALSE(window->buttonsFor("Stamm:Speichern").front()->isEnabled());
    EXPECT_FALSE(master->stammView()->option("AusBetr")->isEnabled());
}

TEST_F(OverviewTools, AdressInfoSearchesShowsADetailAndReArchives) {
    std::string rearchived;
    // The hook swaps the window's rearchive action for one that records the farm number it is
    // given.
    master->prepareInfoWindow = [&rearchived](gui::AddressInfoWindow& w) {
        w.rearchive = [&rearchived](const std::string& edvnr) { rearchived = edvnr; };
    };
    // This hook replaces the window's own showing, so the whole session runs inside it before
    // press() returns.
    master->showInfoWindow = [this](gui::AddressInfoWindow& w) {
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        EXPECT_EQ(w.windowTitle(), "Betriebs-Stamm-Daten     -     Übersicht");
        EXPECT_EQ(w.countLabel()->text(), "2") << "the farms waiting for their number";
        QTest::keyClicks(w.searchField(), "091");
        QTest::keyClick(w.searchField(), Qt::Key_Return);
        // The search for "091" still lists both waiting farms.
        EXPECT_EQ(w.countLabel()->text(), "2");
        w.titleClicked(0);
        w.titleClicked(0);
        // After two clicks on the first title, the list is descending, so farm 1002 comes first
        // and row 1 is farm 1001.
        EXPECT_EQ(w.list()->model()->index(0, 0).data().toString(), "1002") << "descending on the second click";
        const QRect cell = w.list()->visualRect(w.list()->model()->index(1, 5));
        ASSERT_FALSE(cell.isEmpty());
        QTest::mouseClick(w.list()->viewport(), Qt::LeftButton, {}, cell.center());
        // A double click on row 1 (farm 1001) opens its detail; processEvents then lets the detail
        // fill before it is read.
        QTest::mouseDClick(w.list()->viewport(), Qt::LeftButton, {}, cell.center());
        ASSERT_TRUE(w.detailArea()->isVisible());
        QCoreApplication::processEvents();
        EXPECT_EQ(w.detailView()->addressList()->item(0, 1)->text(), "Müller, Hof Ährenfeld");
        snapshot(&w, "adress-info");
        // A click on an address line copies its value.
        const QRect name = w.detailView()->addressList()->visualItemRect(w.detailView()->addressList()->item(6, 1));
        QTest::mouseClick(w.detailView()->addressList()->viewport(), Qt::LeftButton, {}, name.center());
        EXPECT_EQ(QGuiApplication::clipboard()->text(), "Müller");
        QComboBox* bhv = w.detailView()->option("bhv1");
        EXPECT_TRUE(bhv->isEnabled());
        EXPECT_FALSE(w.detailView()->option("AusBetr")->isEnabled());
        // In the detail, bhv1 can be edited but AusBetr cannot; the change to "B" is saved to both
        // stamm_adr and work_betriebe.
        bhv->setCurrentIndex(bhv->findText("B"));
        emit bhv->activated(bhv->currentIndex());
        w.saveButton()->click();
        w.rearchiveButton()->click();
        w.closeDetailButton()->click();
        EXPECT_FALSE(w.detailArea()->isVisible());
        w.closeButton()->click();
        // Closing the window clears its search field.
        EXPECT_TRUE(w.searchField()->text().isEmpty());
    };
    press("SuchBtnClick");
    // The rearchive button passed the detail's farm number to the hook.
    EXPECT_EQ(rearchived, "1001");
    EXPECT_EQ(scalar("select bhv1 from stamm_adr where EDVNR=1001"), "B");
    EXPECT_EQ(scalar("select bhv1 from work_betriebe where block=1"), "B");

    // Only on the farm tab.
    window->setActivePage(Page::Batch);
    QTRY_COMPARE(window->activePage(), Page::Batch);
    // On the Batch page the search button only shows this message.
    st->op.expectMessage("Funktion nicht erlaubt");
    press("SuchBtnClick");
    st->op.verify();
}

}  // namespace
}  // namespace palvorin::test
