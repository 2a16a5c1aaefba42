// The windows of the address and stable-book imports show their command's
// run and are freed when it ends.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>

#include "gendata/masterdata_writer.h"
#include "gui/import/masterdata_window.h"
#include "gui/mainwindow/hauptform.h"
#include "gui/mainwindow/import_window.h"
#include "import/commands.h"
#include "masterdata_site.h"
#include "processing/rebuild.h"

namespace palvorin::import {
namespace {

namespace fs = std::filesystem;

// One parametrised case. run calls a single import command, and objectName is how its window is
// found among the main form's children. caption and button are the window's title and button text,
// counterCaptions and counters are matched by index, and closing is the message the operator must
// be shown when the command ends.
struct WindowCase {
    const char* name;
    std::function<CommandOutcome(ImportCommands&)> run;
    const char* objectName;
    const char* caption;
    const char* button;
    std::vector<const char*> counterCaptions;
    std::vector<const char*> counters;
    const char* closing;
};
// Lets gtest print a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const WindowCase& c, std::ostream* os) { *os << c.name; }

class MasterDataWindowTest : public test::MasterDataSiteTest, public ::testing::WithParamInterface<WindowCase> {};

TEST_P(MasterDataWindowTest, ShowsItsCommandAndIsFreed) {
    const auto& c = GetParam();
    // One address farm is written twice, as a plain line ended by CRLF and as an ADIS file, so
    // either address command finds it. Its bs value equals the stable book's delivered field
    // below.
    gendata::AddressFarm a;
    a.edvnr = 4711;
    a.bs = "300042";
    a.name = "Weiß";
    writeFile(addressDir() / "mladr_1.txt", gendata::addressLine(a) + "\r\n");
    writeFile(addressDir() / "dalmor_adressen_1.ads", gendata::adisAddressFileBytes({a}, "20240308"));
    gendata::Farm f;
    f.delivered = "300042";
    // The stable-book case expects 2 analyses taken, and these two ear-tagged samples are the only
    // ones written.
    f.samples.resize(2);
    f.samples[0].earTag = "276000012345678";
    f.samples[1].earTag = "276000012345679";
    writeFile(stableBookDir() / "mlstb_1.ads", gendata::stableBookBytes(f, 1, "20240308"));

    // The host window gets the main form as parent, and the import window is later looked up under
    // the main form. Rebuild needs the Overview and ImportCommands needs both, so they are built
    // in this order.
    gui::THauptForm main;
    gui::ImportHostWindow host(&main);
    processing::Overview overview(conn());
    processing::Rebuild rebuild(overview);
    ImportCommands commands(ctx(), rebuild, host);
    // The closing message is announced before the command runs, since the command shows it before
    // returning.
    op.expectMessage(c.closing);
    ASSERT_EQ(c.run(commands), CommandOutcome::Done) << commands.lastError();

    auto* window = main.findChild<gui::MasterDataImportWindow*>(c.objectName);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), c.caption);
    EXPECT_EQ(window->buttonText(), c.button);
    EXPECT_FALSE(window->isVisible()) << "closed after the command";
    // Asserting the count first keeps the loop from reading past the end of the expected vectors.
    ASSERT_EQ(window->counterCount(), int(c.counterCaptions.size()));
    for (int i = 0; i < window->counterCount(); ++i) {
        EXPECT_EQ(window->counterCaption(i), QString::fromUtf8(c.counterCaptions[std::size_t(i)]));
        EXPECT_EQ(window->counterText(i), c.counters[std::size_t(i)]) << c.counterCaptions[std::size_t(i)];
    }
    EXPECT_EQ(window->gaugeValue(), 100);
    // A freed window is only deleted once posted DeferredDelete events are handled; sending them
    // here does that without running an event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // With no name given this finds any import window of this type, so a null result means none is
    // left.
    EXPECT_EQ(main.findChild<gui::MasterDataImportWindow*>(), nullptr) << "freed when closed";
}

// The name generator names each test after its case: addresses, adisAddresses or stableBook.
INSTANTIATE_TEST_SUITE_P(
    Windows, MasterDataWindowTest,
    ::testing::Values(
        WindowCase{"addresses",
                   [](ImportCommands& c) { return c.stammdatenEinlesenClick(); },
                   "TStammImp",
                   "Stammdaten Import",
                   "Stamm-Daten",
                   {"Sätze eingefügt", "Sätze geändert"},
                   {"1", "0"},
                   "Adress-Import abgeschlossen.\r1 Sätze eingefügt\r0 Sätze geändert"},
        WindowCase{"adisAddresses",
                   [](ImportCommands& c) { return c.stammdatenAdisEinlesenClick(); },
                   "TStammAdisImp",
                   "Adis-Stammdaten-Import",
                   "Adis-Stamm-Daten",
                   {"Sätze Entity 880001 eingefügt", "Sätze Entity 880001 geändert", "Sätze Entity 880021 eingefügt",
                    "Sätze Entity 880021 geändert", "Sätze nicht verarbeitet"},
                   {"1", "0", "0", "1", "0"},
                   "ADIS-Adress-Import abgeschlossen.\r1 Sätze Entity 880001 eingefügt\r0 Sätze Entity 880001 "
                   "geändert\r0 Sätze Entity 880021 eingefügt\r1 Sätze Entity 880021 geändert\r0 Sätze insgesamt "
                   "nicht verarbeitet"},
        WindowCase{"stableBook",
                   [](ImportCommands& c) { return c.stallbuchEinlesenClick(); },
                   "TSTBImp",
                   "STBImp",
                   "STB-Daten",
                   {"Anzahl Datensätze gelesen", "Anzahl Stallbuchseiten übernommen", "Anzahl Analysen übernommen"},
                   {"5", "1", "2"},
                   "1 Betriebe eingelesen"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace palvorin::import
