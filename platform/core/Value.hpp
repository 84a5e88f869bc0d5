// Dynamic value for records: nothing, boolean, number, text or table.
//
// A table has identity (it is shared by pointer, so two keys may hold the same table) and two
// parts: an array part (positions 1..n) and keyed entries kept in insertion order. Records are
// encoded to and decoded from JSON: a table with only an array part is a JSON array, any other
// table a JSON object; decoding keeps the order of object members.
//
// Outside text is bounded: a JSON text nested deeper than kMaxJsonDepth arrays and objects is
// refused (never a deep recursion), and member look-up in a table is constant-time whatever
// its size, so an object of many members decodes in linear time.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace plat {

class Table;
using TablePtr = std::shared_ptr<Table>;

class Value {
  public:
    enum class Type { Nil, Boolean, Number, String, Table };

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : type_(Type::Boolean), bool_(b) {}
    Value(double n) : type_(Type::Number), number_(n) {}
    Value(int n) : type_(Type::Number), number_(n) {}
    Value(long n) : type_(Type::Number), number_(static_cast<double>(n)) {}
    Value(long long n) : type_(Type::Number), number_(static_cast<double>(n)) {}
    Value(unsigned n) : type_(Type::Number), number_(n) {}
    Value(unsigned long n) : type_(Type::Number), number_(static_cast<double>(n)) {}
    Value(const char* s) : type_(Type::String), string_(std::make_shared<const std::string>(s)) {}
    Value(std::string_view s)
        : type_(Type::String), string_(std::make_shared<const std::string>(s)) {}
    Value(const std::string& s)
        : type_(Type::String), string_(std::make_shared<const std::string>(s)) {}
    Value(TablePtr t);

    Type type() const { return type_; }
    bool isNil() const { return type_ == Type::Nil; }
    bool isBool() const { return type_ == Type::Boolean; }
    bool isNumber() const { return type_ == Type::Number; }
    bool isString() const { return type_ == Type::String; }
    bool isTable() const { return type_ == Type::Table; }
    // Lua-style truth: everything but nothing and false.
    bool truthy() const { return !(isNil() || (isBool() && !bool_)); }
    bool isFalse() const { return isBool() && !bool_; }

    // Accessors answer a neutral value (false, 0, "", null) when the type differs.
    bool asBool() const { return isBool() && bool_; }
    double asNumber() const { return isNumber() ? number_ : 0.0; }
    const std::string& asString() const;
    const TablePtr& asTable() const { return table_; }

    // Text form as a console shows it: "nil", "true", integers without a fraction,
    // other numbers with 14 significant digits, "table: 0x..." for tables.
    std::string toString() const;

    // Tables compare by identity, everything else by value.
    bool operator==(const Value& other) const;
    bool operator!=(const Value& other) const { return !(*this == other); }

    // Field of a table value (nothing when this is not a table or the key is absent).
    Value operator[](std::string_view key) const;
    Value operator[](std::size_t position) const;  // 1-based

  private:
    Type type_ = Type::Nil;
    bool bool_ = false;
    double number_ = 0.0;
    std::shared_ptr<const std::string> string_;
    TablePtr table_;
};

class Table {
  public:
    using Entry = std::pair<std::string, Value>;

    static TablePtr make() { return std::make_shared<Table>(); }
    static TablePtr array(std::vector<Value> items);
    static TablePtr object(std::vector<Entry> entries);

    // Keyed entries, in insertion order. Setting nothing removes the key; a removed key set
    // again goes to the end.
    Value get(std::string_view key) const;
    bool has(std::string_view key) const;
    void set(std::string_view key, Value value);
    void remove(std::string_view key) { set(key, Value()); }
    const std::vector<Entry>& entries() const;

    // Array part, positions from 1.
    Value at(std::size_t position) const;
    void setAt(std::size_t position, Value value);  // position length()+1 appends
    void push(Value value) { items_.push_back(std::move(value)); }
    std::size_t length() const { return items_.size(); }
    const std::vector<Value>& items() const { return items_; }
    std::vector<Value>& items() { return items_; }

    bool empty() const { return items_.empty() && entries_.empty(); }
    void clear();

  private:
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view key) const {
            return std::hash<std::string_view>{}(key);
        }
    };
    // Below this many entries a search is cheaper than an index.
    static constexpr std::size_t kIndexFrom = 8;

    const Entry* find(std::string_view key) const;
    std::size_t* position(std::string_view key);
    void compact() const;

    std::vector<Value> items_;
    // A removed entry stays as a hole (a nil value) until the entries are next read, so that
    // removing is constant-time too.
    mutable std::vector<Entry> entries_;
    mutable std::unordered_map<std::string, std::size_t, KeyHash, std::equal_to<>> index_;
    mutable std::size_t holes_ = 0;
};

// The deepest nesting of arrays and objects that JSON decoding and encoding accept.
constexpr std::size_t kMaxJsonDepth = 256;

struct JsonDecoded {
    std::optional<Value> value;  // nothing when the text is not JSON (or nested too deep)
    std::string error;           // why not, a line of readable length
    bool isObject = false;       // the text is a JSON object (an empty array and an empty
                                 // object decode to the same empty table)
};

// JSON text of a value; nothing for values JSON cannot hold (a table that contains itself, or
// tables nested deeper than kMaxJsonDepth). Text that is not valid UTF-8 is written with
// replacement characters.
std::optional<std::string> toJson(const Value& value);
// The value of a JSON text; nothing when the text is not JSON.
std::optional<Value> fromJson(std::string_view text);
// The same, with the reason for a refusal and the kind of the outermost value.
JsonDecoded decodeJson(std::string_view text);

// A copy of a value with every table copied anew; a table met twice is copied once, so shared
// tables stay shared in the copy and cycles are kept.
Value deepCopy(const Value& value);

}  // namespace plat
