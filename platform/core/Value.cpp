/*
 * Implements a dynamically typed value, its table, and the conversion of both to and from JSON. A
 * table keeps 1-based items in a vector and keyed entries in insertion order; once the entries are
 * many, index_ maps keys to their places. Removing a key leaves a nil hole that set() and
 * entries() later squeeze out through compact(), which also rebuilds the index. Encoder walks
 * values recursively into text, while Builder turns parser events into tables, both down to
 * kMaxJsonDepth; deepCopy() clones whole graphs.
 */
#include "platform/core/Value.hpp"

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <unordered_map>
#include <unordered_set>

namespace plat {

namespace {

const std::string kEmptyString;
constexpr double kLargestExactInteger = 9007199254740992.0;  // 2^53

using Json = nlohmann::json;

// The bound keeps the casts to long long defined and the printed integer exact.
bool isWhole(double n) {
    return std::isfinite(n) && std::floor(n) == n && std::fabs(n) < kLargestExactInteger;
}

constexpr std::size_t kMaxErrorLength = 200;

void appendScalar(std::string& out, const Json& scalar) {
    // The replace handler turns invalid UTF-8 into U+FFFD; with the default one dump() would
    // throw.
    out += scalar.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The canonical decimal form of an array position ("1", "12"; not "01").
std::optional<std::size_t> positionKey(std::string_view key, std::size_t length) {
    // Nineteen digits reach at most 9999999999999999999, which a 64-bit size_t still holds, so the
    // sum below cannot overflow.
    if (key.empty() || key.size() > 19 || key.front() == '0') return std::nullopt;
    std::size_t n = 0;
    for (char c : key) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + static_cast<std::size_t>(c - '0');
    }
    if (n > length) return std::nullopt;
    return n;
}

// Writes the JSON text of a value the way nlohmann's dump() would (no blanks), without
// building a document: building one keyed by name costs a search per member.
class Encoder {
  public:
    // Appends the text of a value and answers false when it cannot be written: a table nested too
    // deep or inside itself. Whatever was appended by then stays in out, so the caller must drop
    // it.
    bool write(const Value& value, std::string& out, std::size_t depth) {
        switch (value.type()) {
            case Value::Type::Nil:
                out += "null";
                return true;
            case Value::Type::Boolean:
                out += value.asBool() ? "true" : "false";
                return true;
            case Value::Type::Number: {
                double n = value.asNumber();
                if (!std::isfinite(n)) {
                    out += "null";
                } else if (isWhole(n)) {
                    out += std::to_string(static_cast<long long>(n));
                } else {
                    appendScalar(out, Json(n));
                }
                return true;
            }
            case Value::Type::String:
                appendScalar(out, Json(value.asString()));
                return true;
            case Value::Type::Table:
                break;
        }
        if (depth >= kMaxJsonDepth) return false;
        const Table* table = value.asTable().get();
        // open_ holds only the tables on the path from the root, so a table within itself fails
        // here, while one reached twice side by side is written twice.
        if (!open_.insert(table).second) return false;
        const bool ok = writeTable(*table, out, depth + 1);
        open_.erase(table);
        return ok;
    }

  private:
    bool writeTable(const Table& table, std::string& out, std::size_t depth) {
        const auto& entries = table.entries();
        const auto& items = table.items();
        // Only a table with items and no keys becomes an array. An empty one comes out as {}, even
        // if it was decoded from [].
        if (entries.empty() && !items.empty()) {
            out += '[';
            for (std::size_t i = 0; i < items.size(); ++i) {
                if (i) out += ',';
                if (!write(items[i], out, depth)) return false;
            }
            out += ']';
            return true;
        }
        // Positions become the members "1".."n"; a keyed entry of the same name takes the
        // position's place and value, as assigning the member twice would.
        out += '{';
        bool first = true;
        auto member = [&](std::string_view key, const Value& item) {
            if (!first) out += ',';
            first = false;
            appendScalar(out, Json(std::string(key)));
            out += ':';
            return write(item, out, depth);
        };
        for (std::size_t i = 0; i < items.size(); ++i) {
            const std::string key = std::to_string(i + 1);
            const Value& item = table.has(key) ? table.get(key) : items[i];
            if (!member(key, item)) return false;
        }
        for (const auto& [key, item] : entries) {
            if (!items.empty() && positionKey(key, items.size())) continue;
            if (!member(key, item)) return false;
        }
        out += '}';
        return true;
    }

    std::unordered_set<const Table*> open_;
};

std::string readable(std::string text) {
    if (text.size() > kMaxErrorLength) {
        text.resize(kMaxErrorLength);
        text += "...";
    }
    return text;
}

// Builds values straight from the parser's events, keeping its own stack of open tables, so
// that neither the parser nor the building recurses per level and a depth limit is one
// comparison.
class Builder : public nlohmann::json_sax<nlohmann::json> {
  public:
    std::optional<Value> result;
    std::string error;
    bool outerIsObject = false;

    bool null() override { return add(Value()); }
    bool boolean(bool b) override { return add(Value(b)); }
    bool number_integer(number_integer_t n) override { return add(Value(static_cast<double>(n))); }
    bool number_unsigned(number_unsigned_t n) override {
        return add(Value(static_cast<double>(n)));
    }
    bool number_float(number_float_t n, const string_t&) override { return add(Value(n)); }
    bool string(string_t& s) override { return add(Value(s)); }
    bool binary(binary_t&) override { return add(Value()); }
    bool start_object(std::size_t) override { return open(true); }
    bool key(string_t& name) override {
        open_.back().key = std::move(name);
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(false); }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t, const std::string&,
                     const nlohmann::detail::exception& ex) override {
        // The message quotes the last token read, which may be as long as the text.
        error = readable(ex.what());
        return false;
    }

  private:
    struct Open {
        TablePtr table;
        bool isObject = false;
        std::string key;
    };

    // With no table open the value is the whole document. In an object, null reaches set() as nil,
    // so {"a":null} yields no member a, and a later duplicate name replaces or removes the earlier
    // one.
    bool add(Value value) {
        if (open_.empty()) {
            result = std::move(value);
            return true;
        }
        Open& top = open_.back();
        if (top.isObject) {
            top.table->set(top.key, std::move(value));
        } else {
            top.table->push(std::move(value));
        }
        return true;
    }
    bool open(bool isObject) {
        // Returning false stops the parser without a parse_error() call, so the message set here
        // is the one reported.
        if (open_.size() >= kMaxJsonDepth) {
            error = "JSON nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
            return false;
        }
        // Noted apart from the result because a table made from [] looks the same as one made from
        // {}.
        if (open_.empty()) outerIsObject = isObject;
        open_.push_back({Table::make(), isObject, {}});
        return true;
    }
    bool close() {
        TablePtr table = std::move(open_.back().table);
        // Pop before add(), so that the table goes into its parent rather than into itself.
        open_.pop_back();
        return add(Value(std::move(table)));
    }

    std::vector<Open> open_;
};

Value copyInto(const Value& value, std::unordered_map<const Table*, TablePtr>& copies) {
    if (!value.isTable()) return value;
    const Table* source = value.asTable().get();
    if (auto found = copies.find(source); found != copies.end()) return Value(found->second);
    auto copy = Table::make();
    // Registered before its contents are copied, so a table that contains itself finds this copy
    // instead of recursing for ever, and a table shared by two parents stays shared.
    copies.emplace(source, copy);
    for (const Value& item : source->items())
        copy->push(copyInto(item, copies));
    for (const auto& [key, item] : source->entries())
        copy->set(key, copyInto(item, copies));
    return Value(copy);
}

}  // namespace

Value::Value(TablePtr t) {
    // A null pointer must not get the type Table, since operator[] uses table_ unchecked once
    // isTable() holds.
    if (t) {
        type_ = Type::Table;
        table_ = std::move(t);
    }
}

const std::string& Value::asString() const {
    return isString() ? *string_ : kEmptyString;
}

std::string Value::toString() const {
    switch (type_) {
        case Type::Nil:
            return "nil";
        case Type::Boolean:
            return bool_ ? "true" : "false";
        case Type::Number: {
            char buffer[64];
            if (isWhole(number_)) {
                std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(number_));
            } else {
                std::snprintf(buffer, sizeof buffer, "%.14g", number_);
            }
            return buffer;
        }
        case Type::String:
            return *string_;
        case Type::Table: {
            char buffer[48];
            std::snprintf(buffer, sizeof buffer, "table: %p",
                          static_cast<const void*>(table_.get()));
            return buffer;
        }
    }
    return {};
}

// Tables are equal only when they are the same object, not when their contents match; strings
// compare by text, and NaN differs from itself.
bool Value::operator==(const Value& other) const {
    if (type_ != other.type_) return false;
    switch (type_) {
        case Type::Nil:
            return true;
        case Type::Boolean:
            return bool_ == other.bool_;
        case Type::Number:
            return number_ == other.number_;
        case Type::String:
            return *string_ == *other.string_;
        case Type::Table:
            return table_ == other.table_;
    }
    return false;
}

// Nil for anything but a table, so lookups can be chained through absent members: v["a"]["b"] is
// nil when a is missing.
Value Value::operator[](std::string_view key) const {
    return isTable() ? table_->get(key) : Value();
}

Value Value::operator[](std::size_t position) const {
    return isTable() ? table_->at(position) : Value();
}

TablePtr Table::array(std::vector<Value> items) {
    auto table = make();
    table->items_ = std::move(items);
    return table;
}

TablePtr Table::object(std::vector<Entry> entries) {
    auto table = make();
    for (auto& [key, value] : entries)
        table->set(key, std::move(value));
    return table;
}

const Table::Entry* Table::find(std::string_view key) const {
    // The second test covers a table whose keys were all removed: index_ is then empty while
    // entries_ still holds the holes, and no key is found.
    if (!index_.empty() || entries_.size() >= kIndexFrom) {
        auto it = index_.find(key);
        return it == index_.end() ? nullptr : &entries_[it->second];
    }
    for (const Entry& entry : entries_) {
        // A removed entry keeps its key, and the key may have been set again further on, so holes
        // are passed over.
        if (entry.first == key && !entry.second.isNil()) return &entry;
    }
    return nullptr;
}

std::size_t* Table::position(std::string_view key) {
    if (!index_.empty() || entries_.size() >= kIndexFrom) {
        auto it = index_.find(key);
        return it == index_.end() ? nullptr : &it->second;
    }
    return nullptr;
}

// Closes up the holes in order and rebuilds the index, since entries move. It runs from the const
// entries() too, so references to entries and positions taken before it no longer hold.
void Table::compact() const {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].second.isNil()) continue;
        if (kept != i) entries_[kept] = std::move(entries_[i]);
        ++kept;
    }
    entries_.resize(kept);
    holes_ = 0;
    index_.clear();
    if (entries_.size() >= kIndexFrom) {
        for (std::size_t i = 0; i < entries_.size(); ++i)
            index_.emplace(entries_[i].first, i);
    }
}

const std::vector<Table::Entry>& Table::entries() const {
    if (holes_) compact();
    return entries_;
}

Value Table::get(std::string_view key) const {
    const Entry* entry = find(key);
    return entry ? entry->second : Value();
}

bool Table::has(std::string_view key) const {
    return find(key) != nullptr;
}

// Overwriting keeps the key's place in the order; removing and setting it again moves it to the
// end. Setting nil removes the key, or does nothing when it is absent.
void Table::set(std::string_view key, Value value) {
    const bool indexed = !index_.empty() || entries_.size() >= kIndexFrom;
    std::size_t at = entries_.size();
    if (indexed) {
        if (std::size_t* found = position(key)) at = *found;
    } else {
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            if (entries_[i].first == key && !entries_[i].second.isNil()) {
                at = i;
                break;
            }
        }
    }
    if (at < entries_.size()) {
        if (value.isNil()) {
            entries_[at].second = Value();
            if (indexed) index_.erase(index_.find(key));
            ++holes_;
        } else {
            entries_[at].second = std::move(value);
        }
        return;
    }
    if (value.isNil()) return;
    // Squeeze before growing once more than half are holes: with 10 entries, 6 holes trigger it
    // and 5 do not.
    if (holes_ > entries_.size() / 2) compact();
    entries_.emplace_back(std::string(key), std::move(value));
    if (!index_.empty()) {
        index_.emplace(entries_.back().first, entries_.size() - 1);
    } else if (entries_.size() >= kIndexFrom) {
        compact();  // builds the index
    }
}

Value Table::at(std::size_t position) const {
    if (position == 0 || position > items_.size()) return Value();
    return items_[position - 1];
}

// With 3 items, position 4 appends and 5 is ignored, so no gap can open past the end. Nil at
// position 3 shortens the list; nil at 1 or 2 stays as an item so that the later ones keep their
// positions.
void Table::setAt(std::size_t position, Value value) {
    if (position == 0) return;
    if (position == items_.size() + 1) {
        if (!value.isNil()) items_.push_back(std::move(value));
    } else if (position <= items_.size()) {
        if (value.isNil() && position == items_.size()) {
            items_.pop_back();
        } else {
            items_[position - 1] = std::move(value);
        }
    }
}

void Table::clear() {
    items_.clear();
    entries_.clear();
    // Must go with the entries: find() trusts index_ and would read past the end.
    index_.clear();
    holes_ = 0;
}

std::optional<std::string> toJson(const Value& value) {
    std::string out;
    Encoder encoder;
    if (!encoder.write(value, out, 0)) return std::nullopt;
    return out;
}

JsonDecoded decodeJson(std::string_view text) {
    Builder builder;
    JsonDecoded decoded;
    // A result alone is not enough: in "[1] x" the array is complete before the parser fails on
    // the x.
    if (!Json::sax_parse(text.begin(), text.end(), &builder) || !builder.result) {
        decoded.error = builder.error.empty() ? "not JSON" : builder.error;
        return decoded;
    }
    decoded.value = std::move(builder.result);
    decoded.isObject = builder.outerIsObject;
    return decoded;
}

// Drops the error text. The JSON text null gives a nil value, unlike the empty optional of a
// failure.
std::optional<Value> fromJson(std::string_view text) {
    return decodeJson(text).value;
}

Value deepCopy(const Value& value) {
    std::unordered_map<const Table*, TablePtr> copies;
    return copyInto(value, copies);
}

}  // namespace plat
