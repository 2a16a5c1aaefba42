#pragma once
// The additional examination kinds of the processing parameters page: the
// active kinds for the data centre, and the editable list of the whole
// table, which only users with user maintenance see unrestricted.
#include <string>
#include <string_view>

#include "db/result.h"
#include "foundation/context.h"

namespace palvorin::settings {

class ExaminationKinds {
public:
    explicit ExaminationKinds(foundation::Context& ctx) : ctx_(ctx) {}

    // The grid: active kinds marked for the data centre.
    db::ResultSet active();
    // Whether the login sees and edits every kind (Zugang_benutzer "J").
    bool seesAll();
    // The editable list: every kind, or those marked for the data centre.
    db::ResultSet editable();
    // One cell of the editable list ("S&chließen" stores it). Columns:
    // scanCode, Beschreibung, qob, aktiv, nachkomma, AdisItem. False when
    // the row is outside the user's list or the value is refused.
    bool store(int code, std::string_view column, std::string_view value);

private:
    std::string restriction();
    foundation::Context& ctx_;
};

}  // namespace palvorin::settings
