/*
 * Checks how C++ objects appear to scripts through tables of named members. Two small classes, a
 * base and a derived one, each build a table once; wrapping an object in a heap gives scripts a
 * value whose reads, writes and calls are resolved through it. The tests run script snippets
 * against a box shared by the fixture and compare the C++ state or the script result. They also
 * cover released objects, wrong receivers, exceptions crossing the border, and access by name from
 * C++.
 */
#include "platform/js/ClassTable.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>

#include "platform/js/Handle.hpp"

namespace torvane::js {
namespace {

// A small bound family: Node (base) and Box (derived), shaped like the engine's objects.
class Node : public ScriptObject {
public:
    static const ClassTable& table()
    {
        // Built on the first call and then shared by all nodes, so the table has one fixed address
        // that derived tables can point to.
        static const ClassTable t = ClassBuilder<Node>("Node")
                                        .property("name", &Node::name, &Node::setName)
                                        .readOnly("guid", &Node::guid)
                                        .method("Play", &Node::Play)
                                        .build();
        return t;
    }
    // The virtual override lets code holding a base reference reach the table of the actual class;
    // without its own override a Box would answer with Node's.
    const ClassTable& classTable() const override { return table(); }

    std::string name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }
    std::string guid() const { return "0000-GUID"; }
    void Play() override { ++plays; }

    int plays = 0;

private:
    std::string name_;
};

class Box : public Node {
public:
    static const ClassTable& table()
    {
        // Passing Node::table() builds the base table first and links to it, so inherited names
        // such as "name" and "Play" need no second entry. The members cover the supported forms:
        // accessors, plain fields, lambdas taking the object, and one taking the raw argument
        // list.
        static const ClassTable t =
            ClassBuilder<Box>("Box", &Node::table())
                .property("x", &Box::x, &Box::setX)
                .writeOnly("texture", &Box::setTexture)
                .field("mass", &Box::mass)
                .property(
                    "visible", [](const Box& b) { return b.visible; }, [](Box& b, bool v) { b.visible = v; })
                .method("MoveBy", &Box::MoveBy)
                .method("Fail", [](Box&) -> double { throw std::runtime_error("no body"); })
                .method("Count", [](Box&, const CallArgs& args) { return static_cast<double>(args.size()); })
                .method("Partner", [](Box& b) { return b.partner; })
                .method("SetPartner", [](Box& b, Box* p) { b.partner = p; })
                .method("Byte", [](Box&, std::uint8_t v) { return static_cast<std::size_t>(v); })
                .build();
        return t;
    }
    const ClassTable& classTable() const override { return table(); }

    double x() const { return x_; }
    void setX(double v)
    {
        if (std::isnan(v)) return;  // script setters ignore NaN
        x_ = v;
    }
    void setTexture(std::string t) { texture = std::move(t); }
    double MoveBy(double dx, std::int32_t times)
    {
        x_ += dx * times;
        return x_;
    }

    double mass = 1;
    bool visible = true;
    std::string texture;
    Box* partner = nullptr;

private:
    double x_ = 0;
};

class ClassTableTest : public ::testing::Test {
protected:
    // The heap is declared before the box, so the box is destroyed first, while the heap holding
    // its wrapper is still alive.
    Heap heap;
    Box box;

    void SetUp() override { heap.defineGlobal("box", box.wrapper(heap)); }
    Value run(const char* source) { return heap.evaluate(source); }
};

TEST_F(ClassTableTest, ScriptReadsAndWritesPropertiesThroughTheTable)
{
    // Values are converted to the C++ type of the member: the text '3' becomes the number 3 and 0
    // becomes false.
    run("box.x = 12.5; box.name = 'crate'; box.mass = '3'; box.visible = 0;");
    EXPECT_EQ(box.x(), 12.5);
    EXPECT_EQ(box.name(), "crate");
    EXPECT_EQ(box.mass, 3);  // after ToNumber
    EXPECT_FALSE(box.visible);
    box.setX(-4);
    EXPECT_EQ(run("box.x + 1").toNumber(), -3);
    // The position is -4 from the line above, and -4 + 2 * 3 = 2.
    EXPECT_EQ(run("box.MoveBy(2, 3.7)").toNumber(), 2);  // 3.7 arrives as ToInt32, 3
    // Other number types are held to their range instead of cast out of it.
    EXPECT_EQ(run("[box.Byte(7.9), box.Byte(300), box.Byte(-5), box.Byte('x')].join()").toString(), "7,255,0,0");
}

TEST_F(ClassTableTest, SetterIgnoresNaN)
{
    box.setX(7);
    // Both values convert to NaN on the way to the double parameter, and setX then leaves the 7 in
    // place.
    run("box.x = 'seven'; box.x = undefined;");
    EXPECT_EQ(box.x(), 7);
}

TEST_F(ClassTableTest, InTestIsAnsweredFromTheTable)
{
    EXPECT_TRUE(run("'x' in box").toBoolean());
    EXPECT_TRUE(run("'name' in box").toBoolean());  // inherited from the base table
    EXPECT_TRUE(run("'texture' in box").toBoolean());
    EXPECT_FALSE(run("'y' in box").toBoolean());
    EXPECT_TRUE(box.hasMember("guid"));
    EXPECT_FALSE(box.hasMember("y"));
    EXPECT_TRUE(box.hasOperation("Play"));
    EXPECT_FALSE(box.hasOperation("Stop"));  // virtual in C++, absent from the table
    EXPECT_FALSE(box.hasOperation("x"));     // a property, not an operation
}

TEST_F(ClassTableTest, ReadOnlyAndWriteOnlyMembers)
{
    // Outside strict mode, writing a read-only member is silently ignored, so the script goes on
    // to the texture assignment. The strict function below gets an error for the same write.
    run("box.guid = 'changed'; box.texture = 'wood';");
    EXPECT_EQ(run("box.guid").toString(), "0000-GUID");
    EXPECT_EQ(box.texture, "wood");
    EXPECT_TRUE(run("box.texture === undefined").toBoolean());
    EXPECT_THROW(run("(function () { 'use strict'; box.guid = 'x'; })()"), ScriptError);
    EXPECT_FALSE(run("box.hasOwnProperty('guid')").toBoolean());  // no expando shadows it
    EXPECT_THROW(box.wrapper(heap).set("guid", Value("x")), ScriptError);
}

TEST_F(ClassTableTest, ExpandosOnWrappersStillWork)
{
    // Assigning Play to itself stores the inherited function on the wrapper as its own property;
    // calling it from there must still reach the C++ object.
    run("box.score = 10; box.Play = box.Play;");
    EXPECT_EQ(run("box.score").toNumber(), 10);
    run("box.Play()");
    EXPECT_EQ(box.plays, 1);
    EXPECT_EQ(box.wrapper(heap).get("score").toNumber(), 10);
}

TEST_F(ClassTableTest, SameObjectGivesSameWrapper)
{
    heap.defineGlobal("again", box.wrapper(heap));
    EXPECT_TRUE(run("box === again").toBoolean());
    box.partner = &box;
    EXPECT_TRUE(run("box.Partner() === box").toBoolean());
    // Finding the box at index 0 relies on strict equality, so Partner() must return the very
    // wrapper that is in the list, not an equal copy.
    EXPECT_TRUE(run("var m = {}; m[box.Partner()] = 1; var list = [box]; list.indexOf(box.Partner())").same(Value(0)));
    // Drops the two global references and forces a collection; asking for the wrapper afterwards
    // must still give one consistent value.
    run("box = null; again = null; Duktape.gc();");
    EXPECT_TRUE(box.wrapper(heap).same(box.wrapper(heap)));
}

TEST_F(ClassTableTest, ObjectArgumentsArriveAsTheirCppObject)
{
    Box other;
    heap.defineGlobal("other", other.wrapper(heap));
    run("box.SetPartner(other)");
    EXPECT_EQ(box.partner, &other);
    // An argument that doesn't wrap a Box arrives as a null pointer, not as an error, so it clears
    // the partner set above.
    run("box.SetPartner({})");  // a plain object is not a Box
    EXPECT_EQ(box.partner, nullptr);
    EXPECT_EQ(run("box.Count(1, 'a', null)").toNumber(), 3);
    EXPECT_EQ(box.wrapper(heap).native(), &box);
    EXPECT_EQ(run("({})").native(), nullptr);
}

TEST_F(ClassTableTest, ReleasedObjectTouchedFromScriptGivesScriptError)
{
    auto doomed = std::make_unique<Box>();
    heap.defineGlobal("doomed", doomed->wrapper(heap));
    // The handle doesn't own the object: it tests true while the Box lives and false once the Box
    // is destroyed.
    const Handle<Box> handle(doomed.get());
    ASSERT_TRUE(handle);
    run("doomed.x = 3; doomed.tag = 'kept';");
    doomed.reset();
    EXPECT_FALSE(handle);

    const char* touches[] = {"doomed.x", "doomed.x = 1", "doomed.Play()", "doomed.MoveBy(1, 1)", "doomed.name"};
    for (const char* touch : touches) {
        // The snippet ends in r, which becomes its result: 'none' if the access went through, or
        // the error text. Reads, writes, calls and an inherited member must all fail with the same
        // message.
        const std::string source =
            std::string("var r; try { ") + touch + "; r = 'none'; } catch (e) { r = String(e); } r";
        EXPECT_EQ(run(source.c_str()).toString(), "TypeError: object has been released") << touch;
    }
    try {
        run("\ndoomed.Play();");
        FAIL() << "no error";
    } catch (const ScriptError& e) {
        EXPECT_STREQ(e.what(), "TypeError: object has been released");
        EXPECT_EQ(e.line(), 2);
    }
    // The 'in' test consults the table and the tag lives on the wrapper, so neither needs the
    // destroyed object.
    EXPECT_TRUE(run("'x' in doomed && doomed.tag === 'kept'").toBoolean());  // no crash, no access
    EXPECT_EQ(run("doomed").native(), nullptr);
}

TEST_F(ClassTableTest, NewObjectInReusedSlotGetsItsOwnWrapper)
{
    auto first = std::make_unique<Box>();
    heap.defineGlobal("first", first->wrapper(heap));
    first.reset();
    // Even if the slot is reused, the old wrapper must stay dead and not start to act on this new
    // object.
    Box second;  // likely takes the freed slot under a new generation
    heap.defineGlobal("second", second.wrapper(heap));
    EXPECT_FALSE(run("first === second").toBoolean());
    EXPECT_EQ(run("var r; try { first.x; } catch (e) { r = e.name; } r").toString(), "TypeError");
    second.setX(5);
    EXPECT_EQ(run("second.x").toNumber(), 5);
}

TEST_F(ClassTableTest, CppExceptionInMethodBecomesCatchableScriptError)
{
    EXPECT_EQ(run("var r; try { box.Fail(); } catch (e) { r = String(e); } r").toString(), "Error: no body");
    // Uncaught in the script, the same failure comes back out to C++ as ScriptError instead of the
    // original runtime_error.
    EXPECT_THROW(run("box.Fail()"), ScriptError);
}

TEST_F(ClassTableTest, MemberOnWrongReceiverIsTypeError)
{
    Node node;
    heap.defineGlobal("node", node.wrapper(heap));
    // The function is taken from the box but called with the node as its receiver. The node is a
    // bound object yet not a Box, so the call is refused before the C++ method runs.
    EXPECT_EQ(run("var r; try { box.MoveBy.call(node, 1, 1); } catch (e) { r = String(e); } r").toString(),
              "TypeError: not a Box");
    EXPECT_EQ(run("var r; try { box.MoveBy.call({}, 1, 1); } catch (e) { r = e.name; } r").toString(), "TypeError");
    EXPECT_FALSE(run("'x' in node").toBoolean());
    run("node.Play()");  // a base member on the base works
    EXPECT_EQ(node.plays, 1);
    // The box's prototype stands for Box, and the next one up is the same object that the node
    // uses. This shared link is what passes Node members on to boxes.
    EXPECT_TRUE(run("Object.getPrototypeOf(Object.getPrototypeOf(box)) === Object.getPrototypeOf(node)").toBoolean());
}

TEST_F(ClassTableTest, RegisteredClassAnswersInstanceofAndRefusesConstruction)
{
    const Value boxClass = heap.registerClass(Box::table());
    heap.registerClass(Node::table());
    // Registering a table again returns the class already made, so later calls can't split
    // instanceof between two constructors.
    EXPECT_TRUE(boxClass.same(heap.registerClass(Box::table())));
    EXPECT_TRUE(run("box instanceof Box && box instanceof Node && !({} instanceof Box)").toBoolean());
    EXPECT_EQ(run("var r; try { new Box(); } catch (e) { r = e.name; } r").toString(), "TypeError");
    // This Count is set on the class itself and doesn't clash with the Count method that instances
    // inherit.
    boxClass.set("Count", Value(3));  // a static member hung on the class
    EXPECT_EQ(run("Box.Count").toNumber(), 3);
}

TEST_F(ClassTableTest, PropertiesByNameFromCpp)
{
    // The text is converted to 2.5 as it would be from a script. The returned flag is true for a
    // write that was accepted, and false for read-only or unknown names.
    EXPECT_TRUE(box.setProperty("x", Value("2.5")));
    EXPECT_EQ(box.x(), 2.5);
    EXPECT_TRUE(box.setProperty("name", Value("n")));  // base member
    EXPECT_EQ(box.getProperty("name").toString(), "n");
    EXPECT_EQ(box.getProperty("x").toNumber(), 2.5);
    EXPECT_FALSE(box.setProperty("guid", Value("g")));  // read-only
    EXPECT_FALSE(box.setProperty("nothing", Value(1)));
    EXPECT_TRUE(box.getProperty("texture").isUndefined());  // write-only
    EXPECT_TRUE(box.getProperty("nothing").isUndefined());
    EXPECT_TRUE(box.getProperty("MoveBy").isUndefined());  // a method is not a property
}

TEST_F(ClassTableTest, WrapperDiesWithItsHeapButObjectLives)
{
    Box survivor;
    {
        // The inner heap is destroyed at the end of this block together with its wrapper. The
        // object keeps x = 9 and can then be wrapped afresh in another heap.
        Heap other;
        other.defineGlobal("s", survivor.wrapper(other));
        other.evaluate("s.x = 9");
    }
    EXPECT_EQ(survivor.x(), 9);
    heap.defineGlobal("s", survivor.wrapper(heap));
    EXPECT_EQ(run("s.x").toNumber(), 9);
}

}  // namespace
}  // namespace torvane::js
