#pragma once
// The page "Benutzerverwaltung": user rows with their field checks. Only a
// writer whose own row has Zugang_benutzer "J" reaches it. Passwords are
// typed twice and stored as the login's hash; a stored hash is never shown.
// The last user with user maintenance keeps that right.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/context.h"

namespace palvorin::settings {

inline constexpr std::string_view kEmptyInput = "Leere Eingabe nicht erlaubt ";
inline constexpr std::string_view kUserExists =
    "Benutzer bereits vorhanden, bitte nicht \" NEU \" anlegen \rsondern \" ÄNDERN \" benutzen";
inline constexpr std::string_view kOnlyJN = "Nur \"J\" oder \"N\" erlaubt !";
inline constexpr std::string_view kOnlyNLS = "Nur \"N\"ein oder \"L\"esen oder \"S\"schreiben erlaubt !";
inline constexpr std::string_view kDeleteQuestion = "Diesen Datensatz Löschen ?";
inline constexpr std::string_view kPasswordsDiffer = "Die beiden Passwörter stimmen nicht überein";
inline constexpr std::string_view kLastUserAdmin =
    "Der letzte Benutzer mit Zugang zur Benutzerverwaltung kann diesen Zugang nicht verlieren";

enum class UserField { User, AllowERF, AllowTRA, ZugangBenutzer, InuseTRA, InuseERF };

struct UserEntry {
    int nr = 0;
    std::string user;
    std::string allowErf = "J", allowTra = "N", zugang = "N", inuseTra = "N", inuseErf = "N";
    std::string erzeugt, updateDatum;
    bool hasPassword = false;  // whether a password is set (its hash stays hidden)
};

class UserAdministration {
public:
    explicit UserAdministration(foundation::Context& ctx) : ctx_(ctx) {}

    // False (with "Funktion nicht erlaubt") without the right.
    bool open();
    // The list: neither the logged-in user nor user number 1.
    const std::vector<UserEntry>& rows() const { return rows_; }
    int nextUserNr() const { return nextNr_; }

    // The check on leaving a field: the message, or nullopt when the value
    // is fine. A new row's name must not exist (compared upper-cased).
    std::optional<std::string> checkField(UserField field, std::string_view value, bool newRow,
                                          int ownNr = 0) const;

    // Leaving a field: the check's message is shown; false when refused.
    bool leaveField(UserField field, std::string_view value, bool newRow, int ownNr = 0);

    // "Speichern" of a new row: every field check, the password twice.
    // Returns the new user number, nullopt when refused (the operator was told).
    std::optional<int> create(const UserEntry& entry, std::string_view password, std::string_view repeated);
    // "Speichern" of a changed row; an empty password keeps the stored one.
    bool change(const UserEntry& entry, std::string_view password = {}, std::string_view repeated = {});
    // "Löschen" after the question.
    bool remove(int nr);

private:
    bool checkAll(const UserEntry& e, bool newRow);
    bool keepsLastUserAdmin(int nr, bool keepsRight);
    std::string today() const;
    foundation::Context& ctx_;
    std::vector<UserEntry> rows_;
    int nextNr_ = 1;
};

}  // namespace palvorin::settings
