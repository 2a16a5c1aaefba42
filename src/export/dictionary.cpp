// Reading the export data dictionary and composing its field lists.
#include "export/dictionary.h"

#include "db/literal.h"

namespace palvorin::exporting {

// Each of the four entities is read by a query of its own, its rows kept in sort_id order. The
// fields are taken by column name, so the table may hold further columns.
ExportDictionary ExportDictionary::read(db::Connection& conn) {
    ExportDictionary d;
    for (const char* entity : {"880001", "880022", "880033", "880081"}) {
        const auto rs =
            conn.query("select * from aded_ddeddi_exp where dde=" + db::q(std::string(entity)) + " order by sort_id");
        // The operator[] creates the entity's entry before any row is read, so an entity without
        // rows is stored as an empty list.
        auto& list = d.items_[entity];
        for (std::size_t r = 0; r < rs.rowCount(); ++r)
            list.push_back({rs.at(r, "DDI").str(), rs.at(r, "FeldAlias").str(), int(rs.at(r, "laenge").toInt()),
                            rs.at(r, "sql1").str(), rs.at(r, "sql2").str()});
    }
    return d;
}

const std::vector<ExportItem>& ExportDictionary::items(std::string_view entity) const {
    // A function-local static empty vector lets items() return a reference for any unknown entity,
    // including the empty name entityOfKey gives for an unknown key.
    static const std::vector<ExportItem> none;
    const auto it = items_.find(entity);
    return it == items_.end() ? none : it->second;
}

std::string ExportDictionary::fieldList(std::string_view entity, bool withAnalysis) const {
    std::string out;
    for (const auto& it : items(entity)) {
        const std::string& expr = withAnalysis ? it.sql1 : it.sql2;
        if (!out.empty()) out += ", ";
        // A NULL result is replaced by width bytes of char(1), kNullMark. For example, an item of
        // width 3 with an empty expression gives coalesce((null),repeat(char(1 using utf8mb4),3)).
        // A width of 0 or less repeats nothing, so the item adds an empty text.
        out += "coalesce((" + (expr.empty() ? std::string("null") : expr) + "),repeat(char(1 using utf8mb4)," +
               db::n(it.width > 0 ? it.width : 0) + "))";
    }
    // concat() needs at least one argument.
    return out.empty() ? std::string("\"\"") : out;
}

std::string ExportDictionary::entityOfKey(int key) {
    switch (key) {
    case enti::Farm: return "880001";
    case enti::FarmAnimal:
    // Farm-file animal lines use the same items as the animal entity.
    case enti::Animal: return "880033";
    case enti::Dated: return "880022";
    case enti::Results: return "880081";
    default: return {};
    }
}

const ExportItem* ExportDictionary::itemAt(int entityKey, std::size_t position) const {
    // The first 8 bytes of a value line belong to no item. The items follow one another without
    // gaps, in list order.
    if (position < 8) return nullptr;
    std::size_t start = 8;
    for (const auto& it : items(entityOfKey(entityKey))) {
        const std::size_t w = std::size_t(it.width > 0 ? it.width : 0);
        // With widths 5 and 3, positions 8 to 12 give the first item, 13 to 15 the second, and 16
        // gives nullptr. An item of width 0 or less takes no position.
        if (position < start + w) return &it;
        start += w;
    }
    return nullptr;
}

}  // namespace palvorin::exporting
