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

using Json = nlohmann::ordered_json;

bool isWhole(double n) {
    return std::isfinite(n) && std::floor(n) == n && std::fabs(n) < kLargestExactInteger;
}

bool encode(const Value& value, Json& out, std::unordered_set<const Table*>& open) {
    switch (value.type()) {
        case Value::Type::Nil:
            out = nullptr;
            return true;
        case Value::Type::Boolean:
            out = value.asBool();
            return true;
        case Value::Type::Number: {
            double n = value.asNumber();
            if (!std::isfinite(n)) {
                out = nullptr;
            } else if (isWhole(n)) {
                out = static_cast<long long>(n);
            } else {
                out = n;
            }
            return true;
        }
        case Value::Type::String:
            out = value.asString();
            return true;
        case Value::Type::Table:
            break;
    }
    const Table* table = value.asTable().get();
    if (!open.insert(table).second) return false;
    if (table->entries().empty() && !table->items().empty()) {
        out = Json::array();
        for (const Value& item : table->items()) {
            Json child;
            if (!encode(item, child, open)) return false;
            out.push_back(std::move(child));
        }
    } else {
        out = Json::object();
        std::size_t position = 0;
        for (const Value& item : table->items()) {
            Json child;
            if (!encode(item, child, open)) return false;
            out[std::to_string(++position)] = std::move(child);
        }
        for (const auto& [key, item] : table->entries()) {
            Json child;
            if (!encode(item, child, open)) return false;
            out[key] = std::move(child);
        }
    }
    open.erase(table);
    return true;
}

Value decode(const Json& json) {
    switch (json.type()) {
        case Json::value_t::null:
        case Json::value_t::discarded:
            return Value();
        case Json::value_t::boolean:
            return Value(json.get<bool>());
        case Json::value_t::number_integer:
            return Value(static_cast<double>(json.get<long long>()));
        case Json::value_t::number_unsigned:
            return Value(static_cast<double>(json.get<unsigned long long>()));
        case Json::value_t::number_float:
            return Value(json.get<double>());
        case Json::value_t::string:
            return Value(json.get_ref<const std::string&>());
        case Json::value_t::array: {
            auto table = Table::make();
            for (const Json& item : json)
                table->push(decode(item));
            return Value(table);
        }
        case Json::value_t::object: {
            auto table = Table::make();
            for (auto it = json.begin(); it != json.end(); ++it) {
                table->set(it.key(), decode(it.value()));
            }
            return Value(table);
        }
        case Json::value_t::binary:
            return Value();
    }
    return Value();
}

Value copyInto(const Value& value, std::unordered_map<const Table*, TablePtr>& copies) {
    if (!value.isTable()) return value;
    const Table* source = value.asTable().get();
    if (auto found = copies.find(source); found != copies.end()) return Value(found->second);
    auto copy = Table::make();
    copies.emplace(source, copy);
    for (const Value& item : source->items())
        copy->push(copyInto(item, copies));
    for (const auto& [key, item] : source->entries())
        copy->set(key, copyInto(item, copies));
    return Value(copy);
}

}  // namespace

Value::Value(TablePtr t) {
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

Value Table::get(std::string_view key) const {
    for (const auto& [k, v] : entries_) {
        if (k == key) return v;
    }
    return Value();
}

bool Table::has(std::string_view key) const {
    for (const auto& entry : entries_) {
        if (entry.first == key) return true;
    }
    return false;
}

void Table::set(std::string_view key, Value value) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->first == key) {
            if (value.isNil()) {
                entries_.erase(it);
            } else {
                it->second = std::move(value);
            }
            return;
        }
    }
    if (!value.isNil()) entries_.emplace_back(std::string(key), std::move(value));
}

Value Table::at(std::size_t position) const {
    if (position == 0 || position > items_.size()) return Value();
    return items_[position - 1];
}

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
}

std::optional<std::string> toJson(const Value& value) {
    Json json;
    std::unordered_set<const Table*> open;
    if (!encode(value, json, open)) return std::nullopt;
    return json.dump();
}

std::optional<Value> fromJson(std::string_view text) {
    Json json = Json::parse(text.begin(), text.end(), nullptr, false);
    if (json.is_discarded()) return std::nullopt;
    return decode(json);
}

Value deepCopy(const Value& value) {
    std::unordered_map<const Table*, TablePtr> copies;
    return copyInto(value, copies);
}

}  // namespace plat
