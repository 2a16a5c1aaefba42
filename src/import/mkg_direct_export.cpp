// Direct export of the sample import: a file without samples is passed on to
// the data centre's folder "\qob" (and its archive) instead of being read,
// then archived like a read file. Empty files are rejected before.
#include <filesystem>

#include "db/connection.h"
#include "db/transaction.h"
#include "db/literal.h"
#include "foundation/directories.h"
#include "foundation/text.h"
#include "import/files.h"
#include "import/mkg_run.h"
#include "platform/codec.h"
#include "platform/paths.h"

namespace palvorin::import {

namespace fs = std::filesystem;

namespace {

std::string safeFileNamePart(std::string_view s) {
    std::string out;
    for (char c : s) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                        c == '_';
        out += ok ? c : '_';
    }
    return out;
}

bool beginsCOrD(std::string_view line) { return !line.empty() && (line[0] == 'C' || line[0] == 'D'); }

// A file of that name holding exactly these bytes.
bool holds(const fs::path& file, std::string_view bytes) {
    std::error_code ec;
    if (!fs::is_regular_file(fs::symlink_status(file, ec))) return false;
    try {
        return platform::readFileBytes(file) == bytes;
    } catch (const fs::filesystem_error&) {
        return false;
    }
}

// How a file would leave as a direct export.
struct ExportForm {
    bool exported = false;     // false: the file is read normally
    bool withoutFarm = false;  // the farm lines are left out
    std::string bytes;         // what goes out
};

ExportForm exportForm(const std::string& fileBytes, const adis::Dictionary& dict) {
    const auto lines = platform::splitLinesAnyEnd(fileBytes);
    int farms = 0, samples = 0;
    bool stop = false;
    adis::Layout farmLayout;
    for (std::size_t i = 0; i < lines.size() && !stop; ++i) {
        const std::string& line = lines[i];
        if (adis::startsWith(line, "ZN")) break;
        if (i == 0 && !beginsCOrD(line)) stop = true;
        else if (line.empty() || line[0] < 'A' || line[0] > 'Z') stop = true;
        else if (adis::startsWith(line, "DN880001")) {
            try {
                farmLayout = adis::parseDefinition(line);
                dict.resolve(farmLayout, adis::LookupMode::Farm);
            } catch (const adis::FormatError&) {
                stop = true;  // the normal import rejects it
            }
        } else if (adis::startsWith(line, "VN880001")) {
            if (++farms > 1) stop = true;
            const std::string v = adis::unmasked(line);
            for (const auto& it : farmLayout.items)
                if (foundation::upperCase(it.alias) == "MFR" && adis::trim(adis::itemValue(v, it)) == "R") stop = true;
        } else if (adis::startsWith(line, "VN880033") || adis::startsWith(line, "VN880022")) {
            ++samples;
        }
    }
    ExportForm form;
    if (stop || samples > 0) return form;
    form.exported = true;
    form.withoutFarm = farms == 1;
    if (!form.withoutFarm) {
        form.bytes = fileBytes;  // unchanged
        return form;
    }
    for (const auto& line : lines) {
        if (line.empty() || line == "#$1A") break;
        if (adis::startsWith(line, "DN880001") || adis::startsWith(line, "VN880001")) continue;
        form.bytes += line;
        form.bytes += "\r\n";
    }
    return form;
}

}  // namespace

void MkgRun::rejectEmptyFiles() {
    for (const auto& file : workFiles()) {
        std::error_code ec;
        if (fs::file_size(file, ec) == 0 && !ec) reject(file, {mkg_text::EmptyFile}, label(file));
    }
}

void MkgRun::directExport() {
    for (const auto& file : workFiles()) directExportFile(file, 0);
    counters();
}

bool MkgRun::directExportFile(const Path& file, std::int64_t preferredNr) {
    const auto rows = foundation::readDirectories(ctx_.db, foundation::kind::ExportRoot);
    if (rows.empty() || rows.front().pfad.empty()) return false;  // nowhere to export: read them normally
    const std::string root = rows.front().pfad;
    const std::string workName = file.filename().string();
    const ReadResult r = readAll(file);
    if (r.openError) {
        message("Fehler=" + std::to_string(r.openError) + " beim öffnen der Datei :" + workName +
                " , Abbruch des Direktimportes");
        return false;
    }
    if (r.readError) {
        message("Fehler=" + std::to_string(r.readError) + " beim lesen der Datei :" + workName +
                " , Abbruch des Direktimportes");
        return false;
    }
    const ExportForm form = exportForm(r.bytes, dict_);
    if (!form.exported) return false;

    const fs::path qob = platform::joinPath(root, "qob");
    const fs::path qobArchive = platform::joinPath(root, "archiv\\qob");
    std::error_code ec;
    fs::create_directories(qob, ec);
    fs::create_directories(qobArchive, ec);
    const std::string kd = safeFileNamePart(params_.kdnr);
    auto nameOf = [&](std::int64_t nr) { return "BH_" + kd + "_" + std::to_string(nr) + ".ads"; };
    // A number whose export file still waits in "\qob" is never written over;
    // the file an interrupted run sent out already counts as sent.
    auto usable = [&](std::int64_t nr) {
        std::error_code e;
        const fs::path t = qob / nameOf(nr);
        return !fs::exists(fs::symlink_status(t, e)) || holds(t, form.bytes);
    };
    // An interrupted run's copy that reached "\qob" or its archive has gone out.
    bool sent = false;
    std::int64_t nr = 0;
    if (preferredNr > 0) {
        sent = holds(qob / nameOf(preferredNr), form.bytes) || holds(qobArchive / nameOf(preferredNr), form.bytes);
        if (sent || usable(preferredNr)) nr = preferredNr;
    }
    if (!nr) {
        const auto rs = ctx_.db.query("select ExportNr from konst");
        std::int64_t next = rs.empty() ? 0 : rs.at(0, 0).toInt();
        for (int tries = 0; tries < 999 && !nr; ++tries) {
            next = next + 1 > 999 ? 1 : next + 1;
            if (usable(next)) nr = next;
        }
    }
    const auto copyFailed = [&](const std::string& exportName) {
        ctx_.log.write(0, 130, 0, label(file), logDataPath(), exportName,
                       form.withoutFarm ? mkg_text::TempExportCopyFailed : mkg_text::ExportCopyFailed);
    };
    if (!nr) {
        copyFailed(nameOf(1));
        return false;
    }

    // The number is stored, and the file marked, before anything goes out.
    {
        db::Transaction tx(ctx_.db);
        ctx_.db.execute("update konst set ExportNr=" + db::n(nr));
        journal_.startExport(workName, nr);
        tx.commit();
    }
    checkpoint("mkg:exporting");
    const std::string exportName = nameOf(nr);
    if (!sent && !holds(qob / exportName, form.bytes) && writeFileNew(qob / exportName, form.bytes)) {
        copyFailed(exportName);
        journal_.setStage(workName, FileStage::InWork);
        return false;  // nothing went out: the file is read as usual
    }
    if (!holds(qobArchive / exportName, form.bytes) &&
        writeFileNew(freeName(qobArchive, exportName), form.bytes))
        ctx_.log.write(0, 130, 0, label(file), logDataPath(), exportName,
                       form.withoutFarm ? mkg_text::TempExportArchiveFailed : mkg_text::ExportArchiveFailed);
    checkpoint("mkg:exported");
    ++result_.counters.directExports;
    // The delivery is kept like a read one; until then the journal keeps it out of the reading.
    archive(file);
    return true;
}

}  // namespace palvorin::import
