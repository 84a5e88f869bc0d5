#include <gtest/gtest.h>

#include "platform/core/Value.hpp"

using plat::Table;
using plat::Value;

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
    EXPECT_TRUE(Value(0).truthy());
    EXPECT_TRUE(Value("").truthy());
}

TEST(Value, TablesCompareByIdentity) {
    auto a = Table::make(), b = Table::make();
    EXPECT_EQ(Value(a), Value(a));
    EXPECT_NE(Value(a), Value(b));
}

TEST(Value, KeyedEntriesKeepInsertionOrderAndNothingRemoves) {
    auto t = Table::make();
    t->set("b", 1);
    t->set("a", 2);
    t->set("c", 3);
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
    EXPECT_EQ(copy["a"], copy["b"]);
    copy["a"].asTable()->push(2);
    EXPECT_EQ(inner->length(), 1u);
}
