// The overview grid over a rebuilt fixture database: columns, icons,
// colours, title sort, message label and the remembered line.
#include <gtest/gtest.h>

#include <QFont>
#include <QHeaderView>
#include <QLabel>
#include <QPixmap>
#include <QScrollBar>
#include <QTableView>

#include "db_fixture.h"
#include "fixtures.h"
#include "foundation/context.h"
#include "gui/mainwindow/overview_model.h"
#include "gui/mainwindow/overview_view.h"
#include "processing/rebuild.h"
#include "scripted_operator.h"

namespace palvorin::test {
namespace {

using gui::OverviewModel;
using gui::OverviewView;

// Builds the overview view over the test database. Overview reads the connection, Rebuild drives
// it, and the context hands the scripted operator and memory log to rebuild requests. TearDown
// frees them in the reverse order of SetUp, finishing before DbTest's own teardown.
class OverviewGrid : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        overview = std::make_unique<processing::Overview>(conn());
        rebuild = std::make_unique<processing::Rebuild>(*overview);
        ctx.reset(new foundation::Context{.db = conn(), .op = op, .log = log, .userName = "test"});
        view = std::make_unique<OverviewView>(*overview, &op);
        view->resize(1400, 600);
    }
    void TearDown() override {
        view.reset();
        ctx.reset();
        rebuild.reset();
        overview.reset();
        DbTest::TearDown();
    }
    // Three farms in blocks 1 to 3 with four crates in all, two of them in the first farm. Only
    // the third farm gets status(30, 110), which puts it first when sorting by the farm icon.
    void threeFarms() {
        Fixture f(conn());
        f.farm("276000000000003").block(1);
        f.crate(1, "10000", 2);
        f.crate(1, "10019", 1);
        f.farm("276000000000001").block(2);
        f.crate(2, "10027", 1);
        f.farm("276000000000002").block(3).status(30, 110);
        f.crate(3, "10035", 1);
    }
    void rebuildFull() {
        rebuild->setMode(processing::mode::Full);
        rebuild->request(*ctx);
    }
    int col(const char* field) { return OverviewModel::columnOf(field); }
    // Reads the UserRole data of a cell, which the tests compare against raw field values such as
    // kasten numbers.
    QString cell(int row, const char* field) { return view->model()->index(row, col(field)).data(Qt::UserRole).toString(); }
    // Returns the first row whose kasten matches, or -1 if none does.
    int rowOf(const char* kasten) {
        for (int r = 0; r < view->model()->rowCount(); ++r)
            if (cell(r, "kasten") == kasten) return r;
        return -1;
    }

    ScriptedOperator op;
    foundation::MemoryEventLog log;
    std::unique_ptr<processing::Overview> overview;
    std::unique_ptr<processing::Rebuild> rebuild;
    std::unique_ptr<foundation::Context> ctx;
    std::unique_ptr<OverviewView> view;
};

TEST_F(OverviewGrid, ColumnsTitlesAndWidths) {
    EXPECT_EQ(view->grid()->objectName(), "BetriebeAnzeigeGrid");
    auto* m = view->model();
    // The visible fields in their required left-to-right order with their header titles; the icon
    // columns have empty titles.
    const std::vector<std::pair<const char*, const char*>> shown = {
        {"icon_betr", ""}, {"sn", "Sendername"}, {"kurzname", "Betrieb-Name"}, {"betrieb", "Betrieb"}, {"ae", "BST"},
        {"prd", "Prüfdatum"}, {"prm", "M"}, {"prs", "S"}, {"pri", "I"}, {"mfr", "F"}, {"prkna", "N"},
        {"kasten", "MKG-Batch"}, {"mkg_fla", "Fl-Az"}, {"batch", "MSC-Batch"}, {"msc_fla", "Fl-Az"},
        {"icon_batch", ""}, {"udat", "U-Datum"}, {"gname", "Gerät"}, {"ausg", "A"}, {"mscid1", "MSC-ID 1"},
        {"mscid2", "MSC-ID 2"}, {"mscid3", "MSC-ID 3"}, {"idat", "Import"}};
    int last = -1;
    for (const auto& [field, title] : shown) {
        const int c = col(field);
        // Each column index must exceed the previous one, which checks the order without fixing
        // exact positions.
        ASSERT_GT(c, last) << field;  // in this order
        last = c;
        EXPECT_EQ(m->headerData(c, Qt::Horizontal).toString(), QString::fromUtf8(title)) << field;
        EXPECT_FALSE(view->grid()->isColumnHidden(c)) << field;
    }
    // These fields have model columns but stay hidden in the grid.
    for (const char* hidden : {"block", "blockmsc", "zeile1", "edvnr"}) EXPECT_TRUE(view->grid()->isColumnHidden(col(hidden)));
    // The name column must be between 24 and 27 widths of the digit 0 in the grid's font.
    const int w = view->grid()->fontMetrics().horizontalAdvance(QLatin1Char('0'));
    EXPECT_GT(view->grid()->columnWidth(col("kurzname")), 24 * w);
    EXPECT_LT(view->grid()->columnWidth(col("kurzname")), 27 * w);
    EXPECT_EQ(m->headerData(0, Qt::Horizontal, Qt::ToolTipRole).toString(),
              QString::fromUtf8("Ursprüglichr Sortierung, Betriebsstatus absteigend"));
}

// Without fixture rows the rebuilt working tables are empty, and the view swaps the grid for the
// message label.
TEST_F(OverviewGrid, EmptyWorkingTablesShowTheMessageLabel) {
    rebuildFull();
    EXPECT_TRUE(view->grid()->isHidden());
    EXPECT_FALSE(view->messageLabel()->isHidden());
    EXPECT_EQ(view->messageLabel()->text(), QString::fromUtf8("Noch keine Daten importiert. Bitte erst Import starten ....."));
}

TEST_F(OverviewGrid, RebuiltOverviewShowsIconsAndDates) {
    threeFarms();
    rebuildFull();
    EXPECT_FALSE(view->grid()->isHidden());
    EXPECT_TRUE(view->messageLabel()->isHidden());
    // Four rows, one for each crate of threeFarms.
    ASSERT_EQ(view->model()->rowCount(), 4);
    for (int r = 0; r < 4; ++r) {
        const QVariant farmIcon = view->model()->index(r, col("icon_betr")).data(Qt::DecorationRole);
        const QVariant batchIcon = view->model()->index(r, col("icon_batch")).data(Qt::DecorationRole);
        ASSERT_TRUE(farmIcon.canConvert<QPixmap>()) << r;
        EXPECT_EQ(farmIcon.value<QPixmap>().width(), 16);
        EXPECT_FALSE(batchIcon.value<QPixmap>().isNull()) << r;
        // The farm icon column shows its 16-pixel icon through DecorationRole and no display text.
        EXPECT_TRUE(view->model()->index(r, col("icon_betr")).data(Qt::DisplayRole).toString().isEmpty());
    }
    const int r = rowOf("10000");
    // Dates from the fixture show as dd.MM.yyyy, and the import stamp shows a time as well.
    EXPECT_EQ(view->model()->index(r, col("prd")).data().toString(), "01.03.2024");
    EXPECT_EQ(view->model()->index(r, col("udat")).data().toString(), "02.03.2024");
    EXPECT_EQ(view->model()->index(r, col("idat")).data().toString(), "02.03.2024 10:00:00");
}

TEST_F(OverviewGrid, Colours) {
    threeFarms();
    rebuildFull();
    auto* m = view->model();
    const int farmLine = rowOf("10000");
    const int continuation = rowOf("10019");
    // zeile1 is "1" on a farm's first line and "0" on its continuation. The continuation draws its
    // farm number in kSilver but keeps its own crate number black.
    ASSERT_EQ(cell(farmLine, "zeile1"), "1");
    ASSERT_EQ(cell(continuation, "zeile1"), "0");
    EXPECT_EQ(m->index(farmLine, col("betrieb")).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::black));
    EXPECT_EQ(m->index(continuation, col("betrieb")).data(Qt::ForegroundRole).value<QColor>(), OverviewModel::kSilver);
    EXPECT_EQ(m->index(continuation, col("kasten")).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::black));
    EXPECT_EQ(m->index(farmLine, col("block")).data(Qt::BackgroundRole).value<QColor>(), OverviewModel::kGrey);

    // Marking crate 10019 with SchonUPD='1' and reopening turns its farm, crate and batch cells
    // blue.
    conn().execute("update work_batch_neu set SchonUPD='1' where kasten='10019'");
    overview->titleClick(overview->sortColumn());  // reopen
    const int changed = rowOf("10019");
    for (const char* field : {"betrieb", "kasten", "batch"})
        EXPECT_EQ(m->index(changed, col(field)).data(Qt::ForegroundRole).value<QColor>(), OverviewModel::kBlue) << field;
    EXPECT_EQ(view->grid()->palette().color(QPalette::Highlight), OverviewModel::kSkyBlue);
}

TEST_F(OverviewGrid, TitleSortFlipsOnASecondClickAndBoldsTheTitle) {
    threeFarms();
    rebuildFull();
    auto* header = view->grid()->horizontalHeader();
    // Header clicks are emitted directly; a second click on the same column must give exactly the
    // reverse row order.
    emit header->sectionClicked(col("betrieb"));
    std::vector<QString> first;
    for (int r = 0; r < view->model()->rowCount(); ++r) first.push_back(cell(r, "betrieb"));
    emit header->sectionClicked(col("betrieb"));
    std::vector<QString> second;
    for (int r = 0; r < view->model()->rowCount(); ++r) second.push_back(cell(r, "betrieb"));
    std::reverse(second.begin(), second.end());
    EXPECT_EQ(first, second);
    // Different first and last values keep a reversed list from matching trivially.
    EXPECT_NE(first.front(), first.back());
    if (overview->direction() == "DESC") emit header->sectionClicked(col("betrieb"));
    // Only the sorted column's title is bold.
    EXPECT_TRUE(view->model()->headerData(col("betrieb"), Qt::Horizontal, Qt::FontRole).value<QFont>().bold());
    EXPECT_FALSE(view->model()->headerData(col("kasten"), Qt::Horizontal, Qt::FontRole).value<QFont>().bold());
}

TEST_F(OverviewGrid, IconTitleAlwaysFlips) {
    threeFarms();
    rebuildFull();
    auto* header = view->grid()->horizontalHeader();
    std::string dir = overview->direction();
    // Every click on the icon title flips the direction, yet row 0 stays the farm with status 30,
    // so this sort is not a plain reversal of rows.
    for (int i = 0; i < 3; ++i) {
        emit header->sectionClicked(col("icon_betr"));
        EXPECT_NE(overview->direction(), dir);
        dir = overview->direction();
        EXPECT_EQ(view->model()->index(0, col("betrieb")).data(Qt::UserRole).toString(), "276000000000002");  // 30 first
    }
}

TEST_F(OverviewGrid, RememberedLineComesBackAfterARebuild) {
    threeFarms();
    rebuildFull();
    const int r = rowOf("10027");
    ASSERT_GE(r, 0);
    // Selects the row of crate 10027, then runs a partial rebuild at level "1". Afterwards the
    // current index must again be on that crate's row, and the row must be selected.
    view->grid()->setCurrentIndex(view->model()->index(r, col("betrieb")));
    rebuild->setMode(processing::mode::Partial);
    rebuild->setLevel("1");
    rebuild->request(*ctx);
    const QModelIndex current = view->grid()->currentIndex();
    ASSERT_TRUE(current.isValid());
    EXPECT_EQ(cell(current.row(), "kasten"), "10027");
    EXPECT_TRUE(view->grid()->selectionModel()->isRowSelected(current.row(), {}));
}

}  // namespace
}  // namespace palvorin::test
