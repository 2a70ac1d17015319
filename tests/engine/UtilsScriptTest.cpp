/*
 * Runs the Utils functions that take script values against real objects in a script heap. The
 * fixture evaluates a small tree for each test, and the tests read or change its nodes by name and
 * look at the result through the same handles. Downward walks go through numChildren and
 * getChildAt, upward walks through parent, and both kinds are also tried on an object that leads
 * back to itself.
 */
#include <gtest/gtest.h>

#include "engine/Utils.hpp"
#include "platform/js/Heap.hpp"

using torvane::Utils;
using torvane::js::Value;

namespace {

// A small display tree in script: root > (a > leaf, b), with a `parent` chain upward and
// children offered through numChildren / getChildAt, as containers do.
constexpr const char* kTree = R"(
    (function () {
        function node(name, children) {
            var n = { name: name, parent: null, kids: children || [] };
            n.numChildren = n.kids.length;
            n.getChildAt = function (i) { return this.kids[i]; };
            for (var i = 0; i < n.kids.length; ++i) n.kids[i].parent = n;
            return n;
        }
        var leaf = node("leaf");
        var a = node("a", [leaf]);
        var b = { name: "b" };  // no children, no visible member
        var root = node("root", [a, b]);
        root.visible = true;
        a.visible = true;
        leaf.visible = true;
        return { root: root, a: a, b: b, leaf: leaf };
    })()
)";

}  // namespace

// heap has to stay declared before tree: members are initialised in order, and tree is produced by
// evaluating on the heap. Each test gets its own pair, so changes to the tree do not carry over.
class UtilsScriptTest : public ::testing::Test {
protected:
    torvane::js::Heap heap;
    Value tree = heap.evaluate(kTree);
};

TEST_F(UtilsScriptTest, GetPropertyGivesNullForMissingMemberOrObject)
{
    EXPECT_EQ(Utils::GetProperty(tree.get("a"), "name").toString(), "a");
    EXPECT_TRUE(Utils::GetProperty(tree.get("a"), "nothing").isNull());
    EXPECT_TRUE(Utils::GetProperty(Value::null(), "name").isNull());
    // A script text does have a length, but it is a primitive and not an object, so the lookup
    // gives null.
    EXPECT_TRUE(Utils::GetProperty(Value("text"), "length").isNull());
}

TEST_F(UtilsScriptTest, SetTargetPropRecursiveReachesEveryDescendantThatHasTheMember)
{
    Utils::SetTargetPropRecursive(tree.get("root"), "visible", Value(false));
    EXPECT_FALSE(tree.get("root").get("visible").toBoolean());
    EXPECT_FALSE(tree.get("a").get("visible").toBoolean());
    EXPECT_FALSE(tree.get("leaf").get("visible").toBoolean());
    EXPECT_FALSE(tree.get("b").has("visible"));  // not added where it was absent
}

TEST_F(UtilsScriptTest, SetTargetPropRecursiveStopsOnCycles)
{
    // A child list that leads back to the root must not recurse without end.
    heap.evaluate("var loop = { visible: true, numChildren: 1 }; loop.getChildAt = function () { return loop; };");
    const Value loop = heap.global().get("loop");
    Utils::SetTargetPropRecursive(loop, "visible", Value(false));
    EXPECT_FALSE(loop.get("visible").toBoolean());
}

TEST_F(UtilsScriptTest, GetTargetPropRecursiveWalksUpTheParents)
{
    tree.get("root").set("level", Value(3));
    // Neither leaf nor a has the member, so the value 3 is found two steps up, at root.
    EXPECT_EQ(Utils::GetTargetPropRecursive(tree.get("leaf"), "level").toNumber(), 3);
    // The nearest holder wins: leaf has its own name, so the walk never gets to "a" or "root".
    EXPECT_EQ(Utils::GetTargetPropRecursive(tree.get("leaf"), "name").toString(), "leaf");
    EXPECT_TRUE(Utils::GetTargetPropRecursive(tree.get("leaf"), "missing").isNull());
}

TEST_F(UtilsScriptTest, GetTargetBoolRecursiveIsTrueWhenAnyAncestorIsTrue)
{
    tree.get("root").set("locked", Value(true));
    // A false on the way does not end the search. The walk passes a and goes on to the true at
    // root, unlike GetTargetPropRecursive, which would stop at the first holder.
    tree.get("a").set("locked", Value(false));
    EXPECT_TRUE(Utils::GetTargetBoolRecursive(tree.get("leaf"), "locked"));
    EXPECT_FALSE(Utils::GetTargetBoolRecursive(tree.get("root"), "other"));
    tree.get("root").set("locked", Value("true"));  // a text is not the flag
    EXPECT_FALSE(Utils::GetTargetBoolRecursive(tree.get("leaf"), "locked"));

    // An object that is its own parent: without a cycle check the upward walk would not end, as no
    // true value is there to stop it.
    heap.evaluate("var self = {}; self.parent = self;");
    EXPECT_FALSE(Utils::GetTargetBoolRecursive(heap.global().get("self"), "locked"));
}

TEST_F(UtilsScriptTest, CheckToleranceAndNumericType)
{
    EXPECT_TRUE(Utils::CheckTolerance(Value(1.0), Value(1.05), 0.1));
    EXPECT_FALSE(Utils::CheckTolerance(Value(1.0), Value(1.5), 0.1));
    EXPECT_TRUE(Utils::CheckTolerance(Value("a"), Value("a"), 0));
    // The tolerance applies to numbers only. Texts are compared for equality, so even 10 does not
    // make these two match.
    EXPECT_FALSE(Utils::CheckTolerance(Value("a"), Value("b"), 10));
    EXPECT_TRUE(Utils::IsNumericType(Value(3)));
    // The type counts here, not the content: a text holding a digit is not numeric, though
    // IsNumeric accepts such text.
    EXPECT_FALSE(Utils::IsNumericType(Value("3")));
}
