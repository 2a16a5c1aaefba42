/*
 * Tests the curl-based FTP transfer against a local test server serving a temporary folder. SetUp
 * lays down a software folder holding a small version.ini and a 300000-byte file, which is large
 * enough to produce progress callbacks. Each test builds UpdateSettings, gets a transfer from
 * makeCurlTransfer and attaches an Events listener before connect. It then drives connect,
 * changeDir, list, download and disconnect, and compares the listener's recorded event sequence
 * with the expected one.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "ftp_fixture.h"
#include "maintenance/files.h"
#include "maintenance/settings.h"
#include "maintenance/transfer.h"
#include "temp_dir.h"

namespace palvorin::maintenance {
namespace {

namespace fs = std::filesystem;

// Keeps named events in log in call order, keeps progress as (received, total) pairs in packets,
// and only counts error calls, so tests can compare exact sequences without depending on error
// texts.
struct Events : TransferListener {
    void connected() override { log.push_back("connected"); }
    void disconnected() override { log.push_back("disconnected"); }
    void transferStarted() override { log.push_back("start"); }
    void transferStopped() override { log.push_back("stop"); }
    void packetReceived(std::uint64_t r, std::uint64_t t) override { packets.emplace_back(r, t); }
    void operationFailed(std::string_view op) override { log.push_back(std::string(op) + " failed"); }
    void connectionFailed() override { log.push_back("connection failed"); }
    void error(std::string_view) override { ++errors; }
    std::vector<std::string> log;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> packets;
    int errors = 0;
};

class TransferTest : public test::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        fs::create_directories(dir() / "root" / "software");
        std::ofstream(dir() / "root" / "software" / "version.ini") << "[palvorin]\r\n";
        std::ofstream(dir() / "root" / "software" / "gross.bin", std::ios::binary) << std::string(300000, 'x');
    }
    // Loopback settings with TLS switched off; tests that need TLS turn requireTls back on
    // afterwards.
    UpdateSettings plain(unsigned port) {
        UpdateSettings s;
        s.host = "127.0.0.1";
        s.port = port;
        s.requireTls = false;
        return s;
    }
};

TEST_F(TransferTest, ListsAndDownloadsWithProgressInBothModes) {
    test::LocalFtpServer server(dir() / "root", dir(), {.user = "labor", .password = "Ab3defgh"});
    // The same sequence runs once in active and once in passive data mode, with a fresh listener
    // and transfer each pass so neither log carries over.
    for (const bool active : {true, false}) {
        UpdateSettings s = plain(server.port());
        s.user = "labor";
        s.password = "Ab3defgh";
        s.activeMode = active;
        Events ev;
        auto t = makeCurlTransfer(s);
        t->setListener(&ev);
        ASSERT_TRUE(t->connect());
        EXPECT_TRUE(t->isConnected());
        ASSERT_TRUE(t->changeDir("software"));
        const auto names = t->list();
        ASSERT_TRUE(names);
        EXPECT_EQ(std::set<std::string>(names->begin(), names->end()),
                  (std::set<std::string>{"gross.bin", "version.ini"}));
        ASSERT_TRUE(t->download("gross.bin", dir() / "gross.bin"));
        EXPECT_EQ(fs::file_size(dir() / "gross.bin"), 300000u);
        ASSERT_FALSE(ev.packets.empty());
        // The last progress packet must report the whole file as received out of the whole size,
        // 300000 of 300000.
        EXPECT_EQ(ev.packets.back(), std::make_pair(std::uint64_t(300000), std::uint64_t(300000)));
        // The failed download still emits its own start and stop before "Download failed", which
        // is why the expected log holds two start/stop pairs.
        EXPECT_FALSE(t->download("fehlt.bin", dir() / "fehlt.bin"));
        EXPECT_FALSE(t->changeDir("gibtsnicht"));
        t->disconnect();
        EXPECT_FALSE(t->isConnected());
        // Successful changeDir and list add no entries; only the two failures add named entries,
        // and each also makes one error call, giving the count of 2.
        EXPECT_EQ(ev.log, (std::vector<std::string>{"connected", "start", "stop", "start", "stop", "Download failed",
                                                    "ChangeDir failed", "disconnected"}))
            << (active ? "active" : "passive");
        EXPECT_EQ(ev.errors, 2);
    }
}

TEST_F(TransferTest, WrongPasswordOrNoServerIsAFailedConnection) {
    test::LocalFtpServer server(dir() / "root", dir(), {.user = "labor", .password = "Ab3defgh"});
    UpdateSettings s = plain(server.port());
    s.user = "labor";
    s.password = "falsch";
    Events ev;
    auto t = makeCurlTransfer(s);
    t->setListener(&ev);
    // A rejected login counts as a failed connection: one "connection failed" entry, one error
    // call, and isConnected stays false.
    EXPECT_FALSE(t->connect());
    EXPECT_FALSE(t->isConnected());
    EXPECT_EQ(ev.log, std::vector<std::string>{"connection failed"});
    EXPECT_EQ(ev.errors, 1);

    s.port = 1;  // nothing listens there
    Events none;
    auto t2 = makeCurlTransfer(s);
    t2->setListener(&none);
    EXPECT_FALSE(t2->connect());
    EXPECT_EQ(none.log, std::vector<std::string>{"connection failed"});
}

// The TLS rule. Explicit TLS is required unless the settings allow plain
// FTP, and the server's certificate must verify. (The test server secures
// its control connection reliably; its TLS data connections do not work with
// the Debian Python libraries, so listing and downloading over TLS are not
// exercised here.)
TEST_F(TransferTest, TlsIsRequiredAndTheCertificateMustVerify) {
    {
        // Started without TLS options, so this server offers only plain FTP.
        test::LocalFtpServer plainServer(dir() / "root", dir());
        UpdateSettings s = plain(plainServer.port());
        s.requireTls = true;
        Events ev;
        auto t = makeCurlTransfer(s);
        t->setListener(&ev);
        EXPECT_FALSE(t->connect()) << "a server without TLS is refused";
        // The same settings object is reused with plain FTP allowed, proving the refusal came only
        // from requireTls.
        s.requireTls = false;
        auto allowed = makeCurlTransfer(s);
        EXPECT_TRUE(allowed->connect()) << "unless plain FTP is allowed";
    }
    fs::create_directory(dir() / "tls");
    // The TLS server uses the tls folder; the case with withCa trusts cert.pem from that folder as
    // its CA file.
    test::LocalFtpServer tlsServer(dir() / "root", dir(), {.user = "labor", .password = "Ab3defgh", .tlsDir = dir() / "tls"});
    struct Case {
        bool withCa;
        bool connects;
    } cases[] = {{true, true}, {false, false}};
    for (const auto& c : cases) {
        UpdateSettings s = plain(tlsServer.port());
        s.requireTls = true;
        s.user = "labor";
        s.password = "Ab3defgh";
        if (c.withCa) s.caFile = dir() / "tls" / "cert.pem";
        auto t = makeCurlTransfer(s);
        // changeDir is part of the check so that a session which only fails after login still
        // counts as not connecting.
        EXPECT_EQ(t->connect() && t->changeDir("software"), c.connects) << c.withCa;
    }
}

}  // namespace
}  // namespace palvorin::maintenance
