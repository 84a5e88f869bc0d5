/*
 * Checks the dynamic Value and its Table, and the JSON text they are read from and written to. A
 * Table holds positions counted from 1 and keyed entries in insertion order, and setting an entry
 * to an empty Value removes it. Many cases follow from this one type standing for both arrays and
 * objects: what is written depends on the content, and an empty table comes out as an object. The
 * later cases cover depth limits, error texts and large tables.
 */
#include <gtest/gtest.h>

#include "platform/core/Value.hpp"

using plat::Table;
using plat::Value;

// Numbers are shown with 14 significant digits, and whole ones without a point or an exponent,
// even 1e15.
TEST(Value, TextFormsFollowTheConsole) {
    struct Case {
        Value value;
        const char* text;
    } cases[] = {
        {Value(), "nil"},        {Value(true), "true"},
        {Value(false), "false"}, {Value(3.0), "3"},
        {Value(-0.5), "-0.5"},   {Value(1.0 / 3), "0.33333333333333"},
        {Value("hi"), "hi"},     {Value(1e15), "1000000000000000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.value.toString(), c.text);
}

TEST(Value, TruthIsEverythingButNothingAndFalse) {
    EXPECT_FALSE(Value().truthy());
    EXPECT_FALSE(Value(false).truthy());
    // Zero and the empty string count as true, unlike in C++.
    EXPECT_TRUE(Value(0).truthy());
    EXPECT_TRUE(Value("").truthy());
}

TEST(Value, TablesCompareByIdentity) {
    auto a = Table::make(), b = Table::make();
    EXPECT_EQ(Value(a), Value(a));
    // Two empty tables differ although their contents are equal.
    EXPECT_NE(Value(a), Value(b));
}

TEST(Value, KeyedEntriesKeepInsertionOrderAndNothingRemoves) {
    auto t = Table::make();
    t->set("b", 1);
    t->set("a", 2);
    t->set("c", 3);
    // Setting an empty Value takes "a" out and closes the gap, so "c" moves up to index 1.
    t->set("a", Value());
    ASSERT_EQ(t->entries().size(), 2u);
    EXPECT_EQ(t->entries()[0].first, "b");
    EXPECT_EQ(t->entries()[1].first, "c");
    EXPECT_FALSE(t->has("a"));
}

TEST(Json, RoundTripKeepsOrderTypesAndNesting) {
    auto text = R"({"z":1,"a":[true,"x",2.5,{"k":null}],"m":{}})";
    auto value = plat::fromJson(text);
    ASSERT_TRUE(value);
    auto t = value->asTable();
    EXPECT_EQ(t->entries()[0].first, "z");
    EXPECT_EQ((*value)["a"][1].asBool(), true);
    EXPECT_EQ((*value)["a"][3].asNumber(), 2.5);
    // A null member is not stored at all, which is why the text written below has {} in its place.
    EXPECT_FALSE((*value)["a"][4].asTable()->has("k"));
    EXPECT_EQ(*plat::toJson(*value), R"({"z":1,"a":[true,"x",2.5,{}],"m":{}})");
}

TEST(Json, InvalidTextGivesNothing) {
    for (const char* bad : {"", "{", "[1,]", "nope", "{\"a\":}"})
        EXPECT_FALSE(plat::fromJson(bad)) << bad;
}

TEST(Json, ArrayWithKeysIsWrittenAsAnObject) {
    auto t = Table::array({1, 2});
    t->set("name", "n");
    // JSON arrays cannot carry names, so one keyed entry turns the whole table into an object with
    // its positions as keys.
    EXPECT_EQ(*plat::toJson(Value(t)), R"({"1":1,"2":2,"name":"n"})");
}

TEST(Json, SelfContainingTableCannotBeEncoded) {
    auto t = Table::make();
    t->set("self", t);
    EXPECT_FALSE(plat::toJson(Value(t)));
    t->remove("self");  // break the cycle so the table is freed
}

TEST(DeepCopy, CopiesEveryTableOnceKeepingSharing) {
    auto inner = Table::array({1});
    auto outer = Table::object({{"a", inner}, {"b", inner}});
    Value copy = plat::deepCopy(Value(outer));
    EXPECT_NE(copy.asTable(), outer);
    EXPECT_NE(copy["a"].asTable(), inner);
    // The inner table is copied once, and both keys of the copy refer to that copy. The push below
    // therefore shows under both, while the original keeps its length of 1.
    EXPECT_EQ(copy["a"], copy["b"]);
    copy["a"].asTable()->push(2);
    EXPECT_EQ(inner->length(), 1u);
}

namespace {

// With no separators between the brackets, the innermost pair is empty.
std::string nested(std::size_t depth, char open, char close) {
    return std::string(depth, open) + std::string(depth, close);
}

// Unlike nested, this ends in a number, so the given depth counts objects only.
std::string nestedObjects(std::size_t depth) {
    std::string text;
    for (std::size_t i = 0; i < depth; ++i)
        text += "{\"a\":";
    text += "1";
    text += std::string(depth, '}');
    return text;
}

}  // namespace

// The limit is tried at exactly kMaxJsonDepth and one above, for arrays and objects alike. The far
// deeper texts must be refused in the same way; a decoder that followed them to the bottom could
// run out of stack.
TEST(Json, NestingIsBoundedAndTooDeepIsRefusedWithAReason) {
    struct Case {
        std::string text;
        bool accepted;
    } cases[] = {
        {nested(plat::kMaxJsonDepth, '[', ']'), true},
        {nested(plat::kMaxJsonDepth + 1, '[', ']'), false},
        {nestedObjects(plat::kMaxJsonDepth), true},
        {nestedObjects(plat::kMaxJsonDepth + 1), false},
        {nested(40000, '[', ']'), false},
        {nestedObjects(40000), false},
        {std::string(1000000, '['), false},  // never closed
    };
    for (const Case& c : cases) {
        plat::JsonDecoded decoded = plat::decodeJson(c.text);
        EXPECT_EQ(decoded.value.has_value(), c.accepted) << c.text.size();
        if (!c.accepted) {
            // The unclosed text has to give this reason as well, so decoding stops at the limit
            // and not at the missing brackets.
            EXPECT_NE(decoded.error.find("nested deeper than 256 levels"), std::string::npos)
                << decoded.error;
        }
    }
}

TEST(Json, TheDeepestAcceptedValueEncodesAndOneLevelMoreDoesNot) {
    Value deep = *plat::fromJson(nested(plat::kMaxJsonDepth, '[', ']'));
    // The innermost array is an empty table, which is written as an object.
    EXPECT_EQ(plat::toJson(deep), std::string(plat::kMaxJsonDepth - 1, '[') + "{}" +
                                      std::string(plat::kMaxJsonDepth - 1, ']'));
    // One more array around the deepest value makes 257 levels, and encoding refuses it just as
    // decoding would.
    auto outer = Table::make();
    outer->push(deep);
    EXPECT_FALSE(plat::toJson(Value(outer)));
}

TEST(Json, ARefusalQuotesAtMostAReadableLine) {
    // The control character at the end makes a string of a million characters invalid. A message
    // quoting the whole string would be as long; it has to stay within 210 bytes.
    const std::string badField = "[\"" + std::string(1 << 20, 'x') + "\x01\"]";
    plat::JsonDecoded decoded = plat::decodeJson(badField);
    EXPECT_FALSE(decoded.value);
    EXPECT_FALSE(decoded.error.empty());
    EXPECT_LE(decoded.error.size(), 210u);
}

// An empty array and an empty object both decode to an empty table, so the value alone cannot tell
// which one the text held.
TEST(Json, TheOutermostKindIsReported) {
    EXPECT_TRUE(plat::decodeJson("{}").isObject);
    EXPECT_TRUE(plat::decodeJson(R"({"a":[1]})").isObject);
    EXPECT_FALSE(plat::decodeJson("[]").isObject);
    EXPECT_FALSE(plat::decodeJson("[{}]").isObject);
    EXPECT_FALSE(plat::decodeJson("3").isObject);
}

TEST(Json, ManyMembersKeepTheirOrderAndLaterDuplicatesWin) {
    std::string text = "{";
    const int n = 20000;
    for (int i = 0; i < n; ++i)
        text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    // A repeated key replaces the value at its old place, so k5 stays at index 5. The null removes
    // k7, which leaves 19999 entries and moves k8 to index 7.
    text += "\"k5\":\"again\",\"k7\":null}";
    Value value = *plat::fromJson(text);
    const auto& entries = value.asTable()->entries();
    ASSERT_EQ(entries.size(), static_cast<std::size_t>(n - 1));
    EXPECT_EQ(entries[0].first, "k0");
    EXPECT_EQ(entries[5].second, Value("again"));
    EXPECT_EQ(entries[7].first, "k8");  // k7 was removed
    EXPECT_EQ(entries.back().first, "k" + std::to_string(n - 1));
    EXPECT_EQ(value["k12345"], Value(12345));
    EXPECT_FALSE(value.asTable()->has("k7"));
}

TEST(Json, KeyedPositionsOfAMixedTableAreWrittenOnce) {
    auto t = Table::array({1, 2});
    t->set("name", "n");
    // The text key "2" names the same member as the second position. It is written once, and the
    // keyed value wins over the 2 in the array.
    t->set("2", "keyed");
    EXPECT_EQ(*plat::toJson(Value(t)), R"({"1":1,"2":"keyed","name":"n"})");
}

TEST(Json, TextThatIsNotUtf8IsWrittenWithReplacementCharacters) {
    auto t = Table::object({{"message", std::string("bad \xff byte")}});
    // The byte FF cannot occur in UTF-8. It becomes U+FFFD, the three bytes EF BF BD, and the text
    // around it is kept.
    EXPECT_EQ(*plat::toJson(Value(t)), "{\"message\":\"bad \xEF\xBF\xBD byte\"}");
}

TEST(Table, RemovingAndSettingAgainKeepsOrderLargeOrSmall) {
    // The same steps run on a small and a larger table, so the order must not depend on size.
    for (int n : {3, 50}) {
        auto t = Table::make();
        for (int i = 0; i < n; ++i)
            t->set("k" + std::to_string(i), i);
        t->remove("k1");
        // Removing a key that is already gone does nothing.
        t->remove("k1");
        // A key set again after removal goes to the end, while changing k0 keeps its place: with
        // three entries the order is k0, k2, k1.
        t->set("k1", "back");
        t->set("k0", "changed");
        const auto& entries = t->entries();
        ASSERT_EQ(entries.size(), static_cast<std::size_t>(n)) << n;
        EXPECT_EQ(entries[0].second, Value("changed"));
        EXPECT_EQ(entries[1].first, "k2");
        EXPECT_EQ(entries.back().first, "k1");
        EXPECT_EQ(t->get("k1"), Value("back"));
        for (int i = 2; i < n; ++i)
            t->remove("k" + std::to_string(i));
        // Only k0 and k1 are left, and looking them up still works after the removals between
        // them.
        EXPECT_EQ(t->entries().size(), 2u);
        EXPECT_EQ(t->get("k0"), Value("changed"));
        EXPECT_FALSE(t->has("k2"));
    }
}
