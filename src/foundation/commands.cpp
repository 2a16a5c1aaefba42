/*
 * Decides by handler name whether a main-window command may run and whether a menu command stays
 * usable. kRules ties a handler to the tabs it works on and to whether it changes data.
 * kRestrictedMenus lists the menus a restricted login loses. Handlers found in neither table are
 * always allowed. The quick-filter hints start from fixed texts and take the descriptions of
 * filter rows 91 to 94 where those rows exist.
 */
#include "foundation/commands.h"

#include "foundation/operator.h"

namespace palvorin::foundation {

namespace {

// Betriebe is bit 0, so B = 1, T = 2 and BT = 3.
constexpr unsigned B = pageBit(Page::Betriebe);
// The refresh also runs on "Batch"; there it only rebuilds.
constexpr unsigned BT = B | pageBit(Page::Batch);
constexpr unsigned T = pageBit(Page::Batch);

// Commands that work on the overview check the tab "Betriebe"; the changing
// ones are hidden from readers and refused to them.
constexpr CommandRule kRules[] = {
    {"UmbennenBtnClick", B, true},
    {"LoeschBtnClick", B, true},
    {"ImportBtnClick", B, true},
    {"SpeedButton24Click", B, false},  // Mini/Maximieren
    {"AenderBtnClick", B, true},
    {"SpeedButton26Click", B, false},
    {"Label41Click", BT, false},
    {"Label42Click", B, false},
    {"Panel5Click", B, false},
    {"SpeedButton28Click", B, false},
    {"SpeedButton31Click", B, false},
    {"SpeedButton32Click", B, false},
    {"SuchBtnClick", B, false},
    {"ExpBtnClick", B, true},
    {"DrkBtnClick", B, false},
    {"SpeedButton1Click", B, false},
    {"SpeedButton2Click", B, false},
    {"SpeedButton3Click", B, false},
    {"SpeedButton5Click", B, false},
    {"SpeedButton6Click", B, false},
    {"SpeedButton7Click", B, false},
    {"SpeedButton8Click", B, false},
    {"ZusammenBtnClick", B, true},
    {"ReBtnClick", B, false},
    {"BitBtn28Click", B, false},
    {"SpeedButton38Click", B, true},  // Download Update: writers only
    // The print of the sample display (tool strip and button of "Batch").
    {"Drucken", T, false},
    {"Batch:Drucken", T, false},
    // The date shift of the sample display changes work_mkg.
    {"Prüfdatum eines Blocks, nicht eines Kastens manipulieren !!", T, true},
    // The corrections of the sample display and the buttons below its grid.
    {"Probedaten ändern", T, true},
    {"MSC-Flasche einfügen", T, true},
    {"MSC-Flasche ändern", T, true},
    {"Flasche löschen", T, true},
    {"Zeile löschen", T, true},
    {"MKG-Flaschen aufrücken", T, true},
    {"MSC-Flaschen aufrücken", T, true},
    {"MSC-Flaschen leeren", T, true},
    {"Leerflaschen erzeugen", 0, true},
    {"Grenzwerte bestätigen", T, true},
    {"Batch:Ändern Flasche ", T, true},
    {"Batch:Löschen MKG", T, true},
    {"Batch:Speichern", T, true},
    {"Batch:Bestätigen", T, true},
    {"Batch:Einfügen MSC", T, true},
    {"Batch:Löschen MSC", T, true},
    {"Batch:Aufrücken MSC", T, true},
    {"Batch:Wert leeren", T, true},
    // Data reorganisation and group deletion: writers only.
    {"DatenreorgClick", 0, true},
    {"LschenvonGrupppen1Click", 0, true},
};

// Compared as whole names, only when restrictedMenus is set.
constexpr std::string_view kRestrictedMenus[] = {
    "VerzeichnisClickMain",   "OptionenClickMain",      "ParameterErfassung1Click",
    "UserClickMain",          "FilterRegeln1Click",     "LschenvonGrupppen1Click",
    "TiereClick",             "MSCeinlesenClick",       "StallbucheinlesenClick",
    "StammdateneinlesenClick", "StammdatenADISFormateinlesenClick", "ImportParameterOptionen1Click",
    "DatenreorgClick",        "Anmelden1Click"};

}  // namespace

bool menuAllowed(std::string_view handler, bool restrictedMenus, bool userMaintenance) {
    // The user maintenance is checked before the restriction, so it is refused without
    // Zugang_benutzer even on an unrestricted login.
    if (handler == "UserClickMain" && !userMaintenance) return false;
    if (!restrictedMenus) return true;
    for (const auto r : kRestrictedMenus)
        if (r == handler) return false;
    return true;
}

std::optional<CommandRule> commandRule(std::string_view handler) {
    // Linear search; the first entry with the same name gives the rule.
    for (const auto& r : kRules)
        if (r.handler == handler) return r;
    return std::nullopt;
}

bool commandAllowed(Operator& op, std::string_view handler, Page active, AccessRight right) {
    const auto rule = commandRule(handler);
    if (!rule) return true;
    // "Drucken" (pages 2) on Betriebe gives 2 & 1 = 0 and is refused. "Leerflaschen erzeugen"
    // (pages 0) runs on any tab and is refused only to readers. For "Label41Click", a non-changing
    // command with BT, a reader on Batch gives 3 & 2 ≠ 0 and is allowed.
    if ((rule->pages && !(rule->pages & pageBit(active))) || (rule->changing && right != AccessRight::Write)) {
        op.message("Funktion nicht erlaubt", MessageKind::Warning);
        return false;
    }
    return true;
}

std::array<std::string, 5> defaultQuickFilterHints() {
    return {"Filter Nr 1 anwenden (ALT+1)", "Filter Nr 2 anwenden (ALT+2)", "Filter Nr 3 anwenden (ALT+3)",
            "Filter Nr 4 anwenden (ALT+4)", "Filter aufheben (ALT+0)"};
}

std::array<std::string, 5> quickFilterHints(db::Connection& conn) {
    auto hints = defaultQuickFilterHints();
    const auto rs = conn.query("select * from filter where ID between 91 and 94");
    for (std::size_t i = 0; i < rs.rowCount(); ++i) {
        const auto id = rs.at(i, "ID").toInt();
        // The range is checked again so that n - 1 stays within 0 to 3; the reset hint in entry 4
        // is never replaced.
        if (id < 91 || id > 94) continue;
        const int n = int(id - 90);
        // ID 93 gives n = 3, so hints[2] becomes "<Beschreib> (ALT+3)".
        hints[std::size_t(n - 1)] = rs.at(i, "Beschreib").str() + " (ALT+" + std::to_string(n) + ")";
    }
    return hints;
}

}  // namespace palvorin::foundation
