/*
 * Checks the pieces that run a SQL update script through an external client. clientOptions renders
 * the connection as an option-file section. findClient picks the client program. runScript hands
 * the connection to the client only through a private temporary option file, feeds the script on
 * stdin, and returns the exit status and output. Last comes an end-to-end run with a real client
 * against the test server.
 */
#include "maintenance/sql_script.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "db_fixture.h"
#include "maintenance/files.h"
#include "temp_dir.h"

namespace palvorin::maintenance {
namespace {

namespace fs = std::filesystem;

void put(const fs::path& file, const std::string& content, fs::perms mode = fs::perms(0644)) {
    std::ofstream(file, std::ios::binary) << content;
    fs::permissions(file, mode);
}

// TCP connection parameters with a chosen password and port; the other fields are fixed.
db::ConnectParams tcp(std::string password, unsigned port) {
    db::ConnectParams p;
    p.host = "db.labor.local";
    p.port = port;
    p.user = "labor";
    p.password = std::move(password);
    p.database = "tarvask";
    return p;
}

// Port 0 leaves out the port line, and an empty password leaves out the password line. Quotes and
// backslashes inside a value are escaped with a backslash, while # and spaces stay as they are
// inside the quotes. A socket connection writes protocol=SOCKET and a socket path instead of host
// and port.
TEST(ClientOptions, PasswordAndPortOnlyWhenSet) {
    db::ConnectParams sock;
    sock.user = "root";
    sock.unixSocket = "/run/mysqld/mysqld.sock";
    struct Case {
        db::ConnectParams params;
        const char* options;
    } cases[] = {
        {tcp("Ab3defgh", 3307),
         "[client]\nprotocol=TCP\nhost=\"db.labor.local\"\nport=3307\nuser=\"labor\"\npassword=\"Ab3defgh\"\n"},
        {tcp("", 3306), "[client]\nprotocol=TCP\nhost=\"db.labor.local\"\nport=3306\nuser=\"labor\"\n"},
        {tcp("", 0), "[client]\nprotocol=TCP\nhost=\"db.labor.local\"\nuser=\"labor\"\n"},
        {tcp("a\"b\\c#d e", 3306),
         "[client]\nprotocol=TCP\nhost=\"db.labor.local\"\nport=3306\nuser=\"labor\"\npassword=\"a\\\"b\\\\c#d e\"\n"},
        {sock, "[client]\nprotocol=SOCKET\nsocket=\"/run/mysqld/mysqld.sock\"\nuser=\"root\"\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(clientOptions(c.params), c.options);
}

class ClientTest : public test::TempDirTest {};

TEST_F(ClientTest, FoundBesideTheProgramFirstThenOnThePath) {
    const auto prog = dir() / "prog", bin1 = dir() / "bin1", bin2 = dir() / "bin2";
    for (const auto& d : {prog, bin1, bin2}) fs::create_directory(d);
    put(bin1 / "mysql", "#!/bin/sh\n", fs::perms(0755));
    put(bin2 / "mariadb", "#!/bin/sh\n", fs::perms(0755));
    // mariadb in bin2 wins over mysql in bin1. With only bin1 searched, mysql is found. The
    // program folder is searched first, but only an executable file there counts.
    EXPECT_EQ(findClient(prog, {bin1, bin2}), bin2 / "mariadb");
    put(prog / "mariadb", "#!/bin/sh\n", fs::perms(0644));  // not executable: not a client
    EXPECT_EQ(findClient(prog, {bin1}), bin1 / "mysql");
    fs::permissions(prog / "mariadb", fs::perms(0755));
    EXPECT_EQ(findClient(prog, {bin1, bin2}), prog / "mariadb");
    // No folders and no client give nullopt.
    EXPECT_EQ(findClient(dir() / "leer", {}), std::nullopt);
}

TEST_F(ClientTest, ConnectionOnlyInAPrivateOptionFileRemovedAfterwards) {
    // A stand-in client that keeps what it was given.
    const auto client = dir() / "mariadb";
    // The fake client records its arguments, a copy of the option file, that file's mode and path,
    // and its stdin. It then prints an error line and exits 3.
    put(client,
        "#!/bin/sh\n"
        "out='" + dir().string() + "'\n"
        "printf '%s\\n' \"$@\" > \"$out/argv\"\n"
        "for a in \"$@\"; do case \"$a\" in --defaults-extra-file=*)\n"
        "  f=${a#--defaults-extra-file=}; cp \"$f\" \"$out/options\"; stat -c %a \"$f\" > \"$out/mode\";\n"
        "  echo \"$f\" > \"$out/optionpath\";; esac; done\n"
        "cat > \"$out/stdin\"\n"
        "echo 'ERROR 1064 (42000) at line 1: syntax'\n"
        "exit 3\n",
        fs::perms(0755));
    const auto script = dir() / "palvorin_1-09-026.sql";
    put(script, "update paramverarb set KastenGr=60;\n");

    // Both the exit status 3 and the printed output must come back unchanged.
    const ScriptResult r = runScript(client, tcp("Ab3defgh", 3307), script);
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.output, "ERROR 1064 (42000) at line 1: syntax\n");
    EXPECT_EQ(readWholeFile(dir() / "stdin"), "update paramverarb set KastenGr=60;\n");
    const std::string argv = readWholeFile(dir() / "argv");
    // The password must never appear on the command line; it reaches the client only through the
    // option file.
    EXPECT_EQ(argv.find("Ab3defgh"), std::string::npos) << argv;
    EXPECT_NE(argv.find("--database=tarvask\n"), std::string::npos) << argv;
    EXPECT_TRUE(argv.starts_with("--defaults-extra-file=")) << argv;
    EXPECT_NE(readWholeFile(dir() / "options").find("password=\"Ab3defgh\""), std::string::npos);
    // The option file is readable by its owner only while the client runs.
    EXPECT_EQ(readWholeFile(dir() / "mode"), "600\n");
    std::string optionPath = readWholeFile(dir() / "optionpath");
    // Drops the newline that echo appended to the path.
    optionPath.pop_back();
    // The option file is deleted after the client exits, even though the client failed.
    EXPECT_FALSE(fs::exists(optionPath));
}

// The real client against the test server, as a user whose password needs quoting.
class RealClientTest : public test::DbTest {};

TEST_F(RealClientTest, RunsTheScriptInTheStationsDatabase) {
    // A folder that does not exist, so the client can only come from the PATH.
    const auto client = findClient("/nonexistent", pathFolders());
    ASSERT_TRUE(client) << "mariadb or mysql client on the PATH";
    const db::ConnectParams server = test::serverParams();
    const std::string user = "pvupd_" + std::to_string(::getpid());
    // A password with a quote, a hash, a space, a backslash, an apostrophe and a semicolon, to
    // check the option-file quoting end to end.
    const std::string password = "p\"a#s s\\w'x;";
    db::Connection admin;
    admin.open(server);
    admin.execute("drop user if exists " + db::q(user) + "@" + db::q("localhost"));
    admin.execute("create user " + db::q(user) + "@" + db::q("localhost") + " identified by " + db::q(password));
    // The user gets access only to the scratch database that the test checks afterwards.
    admin.execute("grant all on " + scratch().name() + ".* to " + db::q(user) + "@" + db::q("localhost"));

    const auto tmp = test::makeTempDir();
    const auto script = tmp / "palvorin_1-09-026.sql";
    put(script, "create table upd_probe (x int);\ninsert into upd_probe values (7);\n");
    db::ConnectParams p = scratch().params();
    p.user = user;
    p.password = password;
    // The script's table and row must appear in the station's database.
    const ScriptResult ok = runScript(*client, p, script);
    EXPECT_EQ(ok.status, 0) << ok.output;
    EXPECT_EQ(conn().scalar("select x from upd_probe"), "7");

    put(script, "insert into gibt_es_nicht values (1);\n");
    // A failing script gives a non-zero status and the client's message naming the table.
    const ScriptResult bad = runScript(*client, p, script);
    EXPECT_NE(bad.status, 0);
    EXPECT_NE(bad.output.find("gibt_es_nicht"), std::string::npos) << bad.output;

    // The user and the temporary folder are removed only when no ASSERT above stopped the test.
    admin.execute("drop user " + db::q(user) + "@" + db::q("localhost"));
    fs::remove_all(tmp);
}

}  // namespace
}  // namespace palvorin::maintenance
