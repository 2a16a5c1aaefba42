#pragma once
// The page "Verzeichnisse": the rows of verzeichnisse in folge order, new
// source paths, changed paths and the removal of added rows. A path is
// created when missing and must pass the start-up's directory test before
// it is stored.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/context.h"
#include "foundation/directories.h"

namespace palvorin::settings {

inline constexpr std::string_view kCannotCreate = "Fehler, Verzeichnis konnte nicht angelegt werden !";
inline constexpr std::string_view kStandardPath = "Standard-Pfade können nicht gelöscht werden !!";
inline constexpr std::string_view kOnlySourceSubfolders = "Nur Pfade auf Tier- und MSC-Daten können Unterverzeichnisse haben";

enum class SourceType { Animals, Analyses };  // "Tierdaten" (DatenID 1), "MSC-Daten" (2)

class DirectoriesPage {
public:
    using TestFn = std::function<foundation::DirectoryTestResult(std::string_view path, std::string_view kind,
                                                                 std::string_view testFile)>;
    explicit DirectoriesPage(foundation::Context& ctx);
    // The directory test (replaced in tests).
    void setDirectoryTest(TestFn fn) { test_ = std::move(fn); }

    void open();
    const std::vector<foundation::DirectoryRow>& rows() const { return rows_; }
    int nextFolge() const { return nextFolge_; }
    // MitVerz and DateiEXT are editable only on source rows (kinds 1 and 2).
    static bool subfoldersEditable(const foundation::DirectoryRow& row) { return row.datenId == 1 || row.datenId == 2; }

    // "Übernehmen" of the panel "Neuen Datenpfad erfassen".
    bool add(std::string_view bezeichnung, std::string_view pfad, std::string_view dateiExt, SourceType type);
    // A changed path of a row (typed into the grid or chosen): created when
    // missing, tested, then stored; on any failure nothing is stored.
    bool changePath(int zaehler, std::string_view pfad);
    bool setBezeichnung(int zaehler, std::string_view text);
    // Source rows only; other kinds keep MitVerz "N".
    bool setSubfolders(int zaehler, bool on);
    bool setExtension(int zaehler, std::string_view ext);
    // "Löschen": rows with folge up to 15 are the standard paths.
    bool remove(int zaehler);

    // The path check alone: created when missing, then the directory test
    // of the row's kind. The operator is told why it failed.
    bool pathUsable(std::string_view pfad, int datenId);

private:
    const foundation::DirectoryRow* row(int zaehler) const;
    foundation::Context& ctx_;
    TestFn test_;
    std::vector<foundation::DirectoryRow> rows_;
    int nextFolge_ = 1;
};

}  // namespace palvorin::settings
