#pragma once
// A station for the settings tests: a clean database, a scripted operator
// and a login of a writer with user maintenance (user 5).
#include <memory>

#include "db_fixture.h"
#include "foundation/context.h"
#include "foundation/eventlog.h"
#include "scripted_operator.h"

namespace palvorin::test {

class SettingsTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        conn().execute("insert into user_db (User, Usernr, AllowTRA, Zugang_benutzer, Password) values "
                       "(\"Admin\", 1, \"S\", \"J\", \"!\"), (\"Chefin Müller\", 5, \"S\", \"J\", \"!\"), "
                       "(\"Leser\", 6, \"L\", \"N\", \"!\")");
        login(5, foundation::AccessRight::Write);
    }
    void TearDown() override {
        ctx.reset();
        DbTest::TearDown();
    }
    void login(int user, foundation::AccessRight right) {
        ctx.reset(new foundation::Context{.db = conn(), .op = op, .log = log, .right = right, .userNr = user,
                                          .userName = "U" + std::to_string(user)});
    }
    std::string scalar(const std::string& sql) { return conn().scalar(sql); }

    ScriptedOperator op;
    foundation::MemoryEventLog log;
    std::unique_ptr<foundation::Context> ctx;
};

}  // namespace palvorin::test
