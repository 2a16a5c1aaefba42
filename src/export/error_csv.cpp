// The CSV file of the error list.
#include "export/error_csv.h"

#include <system_error>

#include "export/command.h"
#include "export/new_file.h"
#include "export/print_lists.h"
#include "foundation/directories.h"
#include "foundation/text.h"
#include "platform/codec.h"
#include "platform/ioerror.h"
#include "platform/paths.h"

namespace palvorin::exporting {

namespace fs = std::filesystem;

std::string csvField(std::string_view value) {
    std::string out = "\"";
    for (char c : value) {
        // Each quote is written twice. For example, a"b becomes "a""b";. The last value of a line
        // also ends with ";".
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\";";
}

std::string csvLine(const std::vector<std::string>& values) {
    std::string line;
    for (const auto& v : values) line += csvField(v);
    return line;
}

std::string csvFolderMessage(std::string_view folder) {
    return "Verzeichnis " + std::string(folder) + " kann nicht erstellt werden, Abbruch";
}

std::optional<fs::path> writeErrorCsv(foundation::Context& ctx, const db::ResultSet& lines) {
    const auto roots = foundation::readDirectories(ctx.db, foundation::kind::ExportRoot);
    // Only the first stored export root is used, and an empty path counts as missing.
    if (roots.empty() || roots.front().pfad.empty()) {
        ctx.op.message(kExportRootMissing, foundation::MessageKind::Error);
        return std::nullopt;
    }
    std::string stored = roots.front().pfad;
    while (stored.size() > 1 && (stored.back() == '\\' || stored.back() == '/')) stored.pop_back();
    const std::string storedFolder = stored + "\\fehler";
    const fs::path folder = platform::joinPath(stored, "\\fehler");
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        // One level only: a root that is not there is not made here.
        fs::create_directory(folder, ec);
        // Also when nothing is reported, the second check makes sure that a directory now stands
        // there.
        if (ec || !fs::is_directory(folder)) {
            ctx.op.message(csvFolderMessage(storedFolder), foundation::MessageKind::Error);
            return std::nullopt;
        }
    }

    std::string bytes;
    const auto& columns = gridColumns(ListKind::Errors);
    // An empty result gives neither a header line nor any data, so the file is written with zero
    // bytes.
    if (!lines.empty()) {
        std::vector<std::string> values;
        for (const auto& c : columns) values.push_back(c.caption);
        // Each line is converted to Windows-1252 by itself, and CR LF is appended after the
        // conversion.
        bytes += platform::utf8ToCp1252(csvLine(values)) + "\r\n";
        std::vector<int> at;
        // A grid column that the result does not hold has index -1 and gives an empty value, so
        // every line keeps as many fields as the header.
        for (const auto& c : columns) at.push_back(lines.columnIndex(c.field));
        for (std::size_t r = 0; r < lines.rowCount(); ++r) {
            values.clear();
            for (int i : at) values.push_back(i < 0 ? std::string() : lines.at(r, std::size_t(i)).str());
            bytes += platform::utf8ToCp1252(csvLine(values)) + "\r\n";
        }
    }
    // The name takes the local time to the second. writeNewFile is handed the folder, the stem and
    // the extension and returns the path of the file it wrote.
    const std::string stem = foundation::localTimeText(ctx.now(), "%Y%m%d_%H%M%S");
    const NewFile written = writeNewFile(folder, stem, "csv", bytes);
    // The message carries the path and the IORES number that ioResult derives from the error.
    if (written.error) {
        ctx.op.message("Datei " + written.path.string() + " kann nicht geschrieben werden, IORES=" +
                           std::to_string(platform::ioResult(written.error, written.path)),
                       foundation::MessageKind::Error);
        return std::nullopt;
    }
    return written.path;
}

}  // namespace palvorin::exporting
