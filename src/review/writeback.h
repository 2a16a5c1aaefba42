#pragma once
// The write-back of one user's staged corrections: the display lines are
// compared with the snapshot of the rows they were built from; changed rows
// are updated, new analysis rows inserted, rows no longer shown deleted.
#include <cstdint>
#include <string>
#include <string_view>

#include "db/connection.h"
#include "foundation/operator.h"

namespace palvorin::review {

inline constexpr std::string_view kBatchMissingText =
    "Fehler, Batch nicht vorhanden, Flasche kann nicht zugeordnet werden !!, Abbruch";

struct WriteBackCounts {
    int mscUpdated = 0, mscInserted = 0, mscDeleted = 0;
    int mkgUpdated = 0, mkgKept = 0, mkgDeleted = 0;
};

class WriteBack {
public:
    WriteBack(db::Connection& db, foundation::Operator& op, int user) : db_(db), op_(op), user_(user) {}

    // Analysis rows (update, insert, delete), then sample rows (update,
    // delete) and the additional results, all in one transaction; the
    // written lines are no longer pending. prs is the test scheme of the
    // selected farm line (it decides between mk and mkt). A database error
    // rolls everything back, leaves the lines pending and is rethrown.
    WriteBackCounts run(std::string_view prs);

private:
    void analysisRows();
    void analysisDeletes();
    void sampleRows(std::string_view prs);
    void sampleDeletes();
    void cleanUp();
    std::string user() const;

    db::Connection& db_;
    foundation::Operator& op_;
    int user_;
    db::ResultSet lines_;
    WriteBackCounts counts_;
};

}  // namespace palvorin::review
