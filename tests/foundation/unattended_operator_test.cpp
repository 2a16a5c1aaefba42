/*
 * Checks UnattendedOperator, which answers in place of dialogs. Info messages are dropped, and the
 * rest go to the stream and the log with a prefix and with each carriage return turned into " / ".
 * Errors are also kept in their raw form. Questions get fixed answers, unless one was set
 * beforehand with answer.
 */
#include "foundation/unattended_operator.h"

#include <gtest/gtest.h>

#include <sstream>

namespace palvorin::foundation {
namespace {

TEST(UnattendedOperator, InfoIsSuppressedTheRestGoesToStderrAndLog) {
    std::ostringstream err;
    std::vector<std::string> logged;
    UnattendedOperator op(err, [&](const std::string& l) { logged.push_back(l); });
    op.message("Import beendet", MessageKind::Info);
    op.message("Platte fast voll", MessageKind::Warning);
    op.message("Zeile 1\rZeile 2\r\rEnde", MessageKind::Error);
    EXPECT_EQ(err.str(), "WARNUNG: Platte fast voll\nFEHLER: Zeile 1 / Zeile 2 / / Ende\n");
    EXPECT_EQ(logged, (std::vector<std::string>{"WARNUNG: Platte fast voll", "FEHLER: Zeile 1 / Zeile 2 / / Ende"}));
    // errors() keeps only the error message, with its carriage returns unchanged.
    EXPECT_EQ(op.errors(), std::vector<std::string>{"Zeile 1\rZeile 2\r\rEnde"});
}

TEST(UnattendedOperator, QuestionsAreAnsweredByRuleAndLogged) {
    std::ostringstream err;
    UnattendedOperator op(err);
    // Without a set answer a yes/no question gets No, a three-way question Cancel, and a file
    // choice nothing, each logged to the stream.
    EXPECT_FALSE(op.askYesNo("Löschen ?"));
    EXPECT_EQ(op.askYesNoCancel("Speichern ?"), Answer::Cancel);
    EXPECT_EQ(op.chooseFile("Datei", "/", "*"), std::nullopt);
    op.answer("Erst exportieren ?", Answer::Yes);
    EXPECT_TRUE(op.askYesNo("Erst exportieren ?"));
    EXPECT_EQ(err.str(),
              "FRAGE: Löschen ? -> Nein\nFRAGE: Speichern ? -> Abbrechen\nDATEIAUSWAHL: Datei -> Abbrechen\n"
              "FRAGE: Erst exportieren ? -> Ja\n");
}

}  // namespace
}  // namespace palvorin::foundation
