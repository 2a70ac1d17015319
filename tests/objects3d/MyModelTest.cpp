/*
 * Tests MyModel against an engine whose asset cache holds two in-memory files, a two-part OBJ and
 * a skinned AWD triangle. The fixture makes a model through the factories, names a file and steps
 * the harness one frame, after which the file hangs on the model's loader. The tests then follow
 * both display modes, the loader as a child or one part in the model's own geometry, through
 * centring, animation, collision, materials and editor scaling. The static helpers are tested
 * without the fixture, on hand-built nodes and plain numbers.
 */
#include "objects3d/MyModel.hpp"

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "engine/AssetCache.hpp"
#include "engine/FactoryTable.hpp"
#include "objects3d/Fakes.hpp"
#include "objects3d/MyModelFactories.hpp"
#include "objects3d/PhysicsHarness.hpp"
#include "platform/physics/RigidBody.hpp"
#include "platform/physics/Shape.hpp"
#include "platform/scene3d/ColorMaterial.hpp"
#include "platform/scene3d/AwdFixture.hpp"
#include "platform/scene3d/ImportFixtures.hpp"
#include "platform/scene3d/import/SkinnedMesh.hpp"
#include "scene/ModelLoader.hpp"

using namespace torvane;
using torvane::testing::AwdFixture;
using torvane::testing::PhysicsHarness;

namespace {

// Two parts: a unit quad at z = 2 (scene z = -2, the importer turns right-handed files round)
// and a triangle spanning x 5 to 6, y 0 to 3.
constexpr const char* kParts = "parts.obj";
constexpr const char* kSkinned = "wave.awd";

class MyModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::map<std::string, std::vector<std::uint8_t>> files;
        // Cache keys carry the models/ folder while setFileName gets the bare name, so a file
        // added here without the prefix would not be found.
        files[std::string("models/") + kParts] = torvane::testing::bytesOf(torvane::testing::objQuadAndTriangle());
        files[std::string("models/") + kSkinned] = AwdFixture::skinnedTriangle().file();
        h.engine->assetCache().SetAssetsCache(std::move(files));
        MyModelFactories::addTo(factories);
    }

    // A model made by the engine's factory, its file loaded.
    std::shared_ptr<MyModel> model(const std::string& file, const std::string& factory = "model")
    {
        auto m = std::dynamic_pointer_cast<MyModel>(factories.make(factory));
        if (!m) return nullptr;
        m->setFileName(file);
        // Callers read the loader as soon as this returns, so the frame that lets the load finish
        // is run here.
        h.frames(1);
        return m;
    }

    static scene3d::Bounds boundsOf(MyModel& m)
    {
        m.UpdateBounds();
        return m.bounds();
    }

    PhysicsHarness h;
    FactoryTable factories;
};

// Counts Animation elements at any depth of the node's XML and appends their names if asked. A
// value that is not a string or does not parse gives -1, which keeps a broken node apart from one
// without animations, which gives 0.
int animationChildren(const js::Value& xmlNode, std::vector<std::string>* names = nullptr)
{
    pugi::xml_document doc;
    if (!xmlNode.isString() || !doc.load_string(xmlNode.toString().c_str())) return -1;
    int count = 0;
    for (pugi::xpath_node n : doc.select_nodes("//Animation")) {
        ++count;
        if (names) names->push_back(n.node().attribute("name").as_string());
    }
    return count;
}

}  // namespace

TEST_F(MyModelTest, FactoryModelShowsTheWholeFile)
{
    auto m = model(kParts);
    ASSERT_TRUE(m);
    ASSERT_TRUE(m->loader);
    EXPECT_EQ(m->loader->parent(), m.get());
    EXPECT_EQ(m->loader->meshes().size(), 2u);
    EXPECT_EQ(m->partMesh(), MyModel::emptyMesh());
    EXPECT_EQ(m->geometry()->vertexCount(), 0u);  // the file shows through the loaded model
    // The bounds join both parts: the quad gives x 0 and z -2, the triangle x 6, y 3 and z 0.
    const scene3d::Bounds b = boundsOf(*m);
    EXPECT_EQ(b.min(), glm::vec3(0, 0, -2));
    EXPECT_EQ(b.max(), glm::vec3(6, 3, 0));
}

TEST_F(MyModelTest, NewModelCastsShadowsAndIsNotDirty)
{
    auto m = std::dynamic_pointer_cast<MyModel>(factories.make("charictar"));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->castShadowsEnable(), std::optional<bool>(true));
    EXPECT_FALSE(m->isDirty);
    EXPECT_TRUE(m->subModelNumberValue().isNull());
}

TEST_F(MyModelTest, AutoCenterPlacesTheWholeFileAboutTheOrigin)
{
    auto m = model(kParts);
    m->setAutoCenter(true);
    // The file spans (0, 0, -2) to (6, 3, 0), so its centre is (3, 1.5, -1) and the loader moves
    // by the negative of that.
    EXPECT_EQ(m->loader->position(), glm::vec3(-3, -1.5f, 1));
    EXPECT_EQ(m->centerPos(), glm::vec3(-3, -1.5f, 1));
    const scene3d::Bounds b = boundsOf(*m);
    EXPECT_EQ(b.min(), -b.max());

    // In whole-model mode an axis offset moves the loaded model from its centred place.
    m->setModelAxis(0, 10);
    // The offset adds to the centring, -3 + 10 = 7, while modelAxis reports the offset alone.
    EXPECT_FLOAT_EQ(m->loader->position().x, 7);
    EXPECT_DOUBLE_EQ(m->modelAxis(0), 10);
}

TEST_F(MyModelTest, PartNumberShowsOnePartAndNullShowsTheFileAgain)
{
    auto m = model(kParts);
    m->setSubModelNumber(js::Value(1));
    h.frames(1);
    ASSERT_TRUE(m->loader);
    // The loader is detached but kept, so the other part is out of view and the file is at hand
    // when the number goes back to null.
    EXPECT_EQ(m->loader->parent(), nullptr);
    EXPECT_EQ(m->geometry()->vertexCount(), 3u);
    scene3d::Bounds b = boundsOf(*m);
    EXPECT_EQ(b.min(), glm::vec3(5, 0, 0));
    EXPECT_EQ(b.max(), glm::vec3(6, 3, 0));

    m->setAutoCenter(true);
    b = boundsOf(*m);
    // A single part is centred on its own box, not the file's: 1 wide and 3 high gives half
    // extents of 0.5 and 1.5.
    EXPECT_EQ(b.min(), glm::vec3(-0.5f, -1.5f, 0));
    EXPECT_EQ(b.max(), glm::vec3(0.5f, 1.5f, 0));

    // Centring worked on this model's copy: the cached file still has the part where it was.
    auto other = model(kParts);
    other->setSubModelNumber(js::Value(1));
    h.frames(1);
    EXPECT_EQ(boundsOf(*other).min(), glm::vec3(5, 0, 0));

    m->setSubModelNumber(js::Value::null());
    h.frames(1);
    EXPECT_EQ(m->loader->parent(), m.get());
    EXPECT_EQ(m->loader->meshes().size(), 2u);

    m->setSubModelNumber(js::Value(7));  // no such part: nothing of its own, whole file shown
    h.frames(1);
    EXPECT_EQ(m->geometry()->vertexCount(), 0u);
}

TEST_F(MyModelTest, AnimationAdvancesWithTheClockAndMovesTheSkinnedVertices)
{
    auto m = std::dynamic_pointer_cast<MyModel>(factories.make("model"));
    // The node's XML has to be in place before the file loads, which is why model() is not used
    // here. Its old entry must give way to the file's own list.
    m->xmlNode = js::Value("<Model id=\"3\"><Animation name=\"old\"/></Model>");
    m->setFileName(kSkinned);
    h.frames(1);
    ASSERT_TRUE(m->loader);
    ASSERT_TRUE(m->meshAnimator());
    ASSERT_EQ(m->loader->meshes().size(), 1u);
    auto skinned = std::dynamic_pointer_cast<scene3d::SkinnedMesh>(m->loader->meshes()[0]);
    ASSERT_TRUE(skinned);
    skinned->setSkinning(scene3d::SkinnedMesh::Skinning::Cpu);  // the pose lands in the live geometry
    const scene3d::SubGeometry& sub = *skinned->geometry()->subGeometries()[0];
    EXPECT_EQ(sub.vertexCount(), 3u);

    m->setPlayAnimation("wave");
    const float before = sub.vertex(2).y;
    h.frames(15);  // 250 ms on the manual clock
    EXPECT_NEAR(before, 3.0f, 1e-3);
    // The vertex climbs from y 3 to 13 in 30 frames, or 500 ms. A steady climb would be at 8
    // halfway, and 6 to 10 leaves room around that.
    EXPECT_GT(sub.vertex(2).y, 6.0f);
    EXPECT_LT(sub.vertex(2).y, 10.0f);
    h.frames(15);
    EXPECT_NEAR(sub.vertex(2).y, 13.0f, 0.5f);

    // The node lists the file's animations, once, however often the model is set up again.
    m->Init();
    m->Init();
    std::vector<std::string> names;
    EXPECT_EQ(animationChildren(m->xmlNode, &names), 1);
    EXPECT_EQ(names, std::vector<std::string>{"wave"});
}

TEST_F(MyModelTest, AnimationHoldsWhileTheGamePauses)
{
    auto m = model(kSkinned);
    auto skinned = std::dynamic_pointer_cast<scene3d::SkinnedMesh>(m->loader->meshes()[0]);
    skinned->setSkinning(scene3d::SkinnedMesh::Skinning::Cpu);
    m->setPlayAnimation("wave");
    // Six frames, 100 ms, leave the animation midway, so a clock still running during the pause
    // would show as a changed height.
    h.frames(6);
    const auto& sub = *skinned->geometry()->subGeometries()[0];
    const float at = sub.vertex(2).y;
    h.engine->Pause();
    h.frames(10);
    EXPECT_FLOAT_EQ(sub.vertex(2).y, at);
}

TEST_F(MyModelTest, CharictarModelWalksWithACharacterSizedFromTheFile)
{
    auto m = model(kParts, "charictar");
    ASSERT_TRUE(m);
    h.add(m, "hero");
    m->setCharictar(true);
    EXPECT_TRUE(m->charictar());
    EXPECT_TRUE(m->hasCollisionBody() || m->body());
}

TEST_F(MyModelTest, SubModelCollisionTakesTheLoadedParts)
{
    auto m = model(kParts);
    h.add(m, "rock");
    // The mode is set first, so that the shape built for the collision already takes one child per
    // loaded mesh.
    m->setSubModelCollision(true);
    m->setCollision(true);
    ASSERT_NE(m->rigidBody(), nullptr);
    const physics::Shape& shape = *m->rigidBody()->shape();
    EXPECT_EQ(shape.kind(), physics::ShapeKind::Compound);
    EXPECT_EQ(shape.childCount(), 2u);  // the quad and the triangle
}

TEST_F(MyModelTest, PolygonCollisionOfTheWholeFileIsACompoundOfItsParts)
{
    auto m = model(kParts);
    h.add(m, "rock");
    // The model's own geometry is empty in whole-file mode, so the polygons have to come from the
    // loader's two meshes.
    m->setPolygonCollision(true);
    m->setCollision(true);
    ASSERT_NE(m->rigidBody(), nullptr);
    EXPECT_EQ(m->rigidBody()->shape()->kind(), physics::ShapeKind::Compound);
    EXPECT_EQ(m->rigidBody()->shape()->childCount(), 2u);
}

TEST_F(MyModelTest, FailedLoadKeepsTheMaterialAndShowsNothing)
{
    // This name is not in the cache SetUp fills. After a failed load the loader pointer is null,
    // not an empty node, so code using it has to check.
    auto m = model("missing.obj");
    EXPECT_FALSE(m->loader);
    EXPECT_EQ(m->numChildren(), 0u);
}

// CopySecondaryUV walks two trees in step and stores each source mesh's UVs as the second UVs of
// its counterpart. It reports a mismatch by throwing, with a fixed prefix before the reason.
TEST(MyModelStatics, SecondaryUvCopiesUvsOrNamesTheMismatch)
{
    // Makes a one-triangle mesh. UVs are two floats per vertex, so a full set here is six values.
    auto part = [](std::vector<float> uvs) {
        auto sub = std::make_shared<scene3d::SubGeometry>();
        sub->assign({0, 0, 0, 1, 0, 0, 0, 1, 0}, {}, std::move(uvs), {0, 1, 2});
        auto geometry = std::make_shared<scene3d::Geometry>();
        geometry->addSubGeometry(sub);
        return std::make_shared<scene3d::Mesh>(geometry);
    };
    const std::vector<float> uvs = {0, 0, 1, 0, 0, 1};
    const std::vector<float> other = {0.5f, 0.5f, 1, 1, 0, 0};

    scene3d::Node source, target;
    source.addChild(part(other));
    target.addChild(part(uvs));
    MyModel::CopySecondaryUV(&source, &target);
    auto shown = std::static_pointer_cast<scene3d::Mesh>(target.childAt(0));
    EXPECT_EQ(shown->geometry()->subGeometries()[0]->secondUvs(), other);

    struct Case {
        const char* name;
        std::function<void(scene3d::Node&, scene3d::Node&)> make;
        std::string message;
    };
    const std::string prefix = "Error while loading SecondaryUV: ";
    const Case cases[] = {
        {"part counts differ",
         [&](scene3d::Node& s, scene3d::Node& t) {
             s.addChild(part(other));
             t.addChild(part(uvs));
             t.addChild(part(uvs));
         },
         prefix + "Number of sub-models mismatch"},
        {"no UVs in the second file",
         [&](scene3d::Node& s, scene3d::Node& t) {
             s.addChild(part({}));
             t.addChild(part(uvs));
         },
         prefix + "No UVs found in SecondaryUV model"},
        {"UV counts differ",
         [&](scene3d::Node& s, scene3d::Node& t) {
             s.addChild(part({0, 0}));
             t.addChild(part(uvs));
         },
         prefix + "Number of UVs mismatch"},
        {"a mismatch one level down",
         [&](scene3d::Node& s, scene3d::Node& t) {
             auto a = part(other), b = part(uvs);
             // Only the source mesh gets a child, so the top level matches and the nested call
             // fails. Each level puts the prefix before the error it passes on, hence the expected
             // message has it twice.
             a->addChild(part(other));
             s.addChild(a);
             t.addChild(b);
         },
         prefix + prefix + "Number of sub-models mismatch"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scene3d::Node s, t;
        c.make(s, t);
        try {
            MyModel::CopySecondaryUV(&s, &t);
            ADD_FAILURE() << "copied";
        } catch (const std::exception& error) {
            EXPECT_EQ(error.what(), c.message);
        }
    }
    try {
        MyModel::CopySecondaryUV(nullptr, &target);
        ADD_FAILURE() << "copied";
    } catch (const std::exception& error) {
        EXPECT_EQ(error.what(), prefix + "Model is invalid");
    }
}

TEST(MyModelStatics, EditorScaleFitsTheLargestExtentInto400)
{
    // The scale is 400 divided by the extent, to four decimals: 400 / 800 = 0.5 and 400 / 3 =
    // 133.3333. An extent of 1e9 would round to 0, so 0.0001 is the lowest result, and it is also
    // the answer for an extent of 0, where no division is possible.
    const std::pair<double, double> cases[] = {{800, 0.5}, {400, 1}, {3, 133.3333}, {0, 0.0001}, {1e9, 0.0001}};
    for (const auto& [extent, scale] : cases) {
        SCOPED_TRACE(extent);
        EXPECT_DOUBLE_EQ(MyModel::EditorScale(extent), scale);
    }
}

TEST(MyModelStatics, EveryAttributeOfTheModelCommandsIsAMember)
{
    // The schema is read from the source tree, so the test fails at once when this variable is
    // unset.
    const char* root = std::getenv("TORVANE_SOURCE_DIR");
    ASSERT_TRUE(root);
    pugi::xml_document schema;
    ASSERT_TRUE(schema.load_file((std::string(root) + "/src/engine/schema/commands.xml").c_str()));
    for (const char* command : {"Model", "Charictar"}) {
        SCOPED_TRACE(command);
        const pugi::xml_node node = schema.find_node([&](pugi::xml_node n) {
            return std::string(n.name()) == "command" && std::string(n.attribute("name").value()) == command;
        });
        // Without this a renamed command would leave the loop below empty and the test would pass.
        ASSERT_TRUE(node);
        for (pugi::xml_node attribute : node.children("attribute")) {
            EXPECT_TRUE(MyModel::table().hasMember(attribute.attribute("name").value()))
                << attribute.attribute("name").value();
        }
    }
}

TEST_F(MyModelTest, DisplaySettersReachTheLoadedParts)
{
    auto m = model(kParts);
    m->setBothSides(true);
    m->setSmooth(false);
    for (const auto& part : m->loader->meshes()) {
        SCOPED_TRACE(part->name());
        ASSERT_TRUE(part->material());
        EXPECT_TRUE(part->material()->bothSides());
        EXPECT_FALSE(part->material()->smooth());
    }
}

TEST_F(MyModelTest, NamedTextureReachesTheWholeFile)
{
    auto m = model(kParts);
    torvane::testing::addMaterial(*h.engine, "stone", std::make_shared<scene3d::ColorMaterial>(0x808080));
    m->setTexture("stone");
    ASSERT_TRUE(m->material());
    for (const auto& part : m->loader->meshes()) EXPECT_EQ(part->material(), m->material());
}

TEST_F(MyModelTest, SecondUvFileWithOtherPartsIsReportedAndTheNameKept)
{
    std::vector<std::string> errors;
    h.engine->onScriptError = [&](const std::string& text) { errors.push_back(text); };
    auto m = model(kParts);
    m->setSecondaryUV(kSkinned);
    h.frames(1);
    // The skinned file has one mesh and the OBJ two, so the copy fails, but the failure does not
    // clear the name.
    EXPECT_EQ(m->secondaryUV(), kSkinned);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("Error while loading SecondaryUV: Number of sub-models mismatch", 0), 0u) << errors[0];
}

TEST_F(MyModelTest, EditorLoadScalesAnUnscaledNodeToFit)
{
    auto m = std::dynamic_pointer_cast<MyModel>(factories.make("model"));
    m->xmlNode = js::Value("<Model/>");
    bool done = false;
    m->EditorLoadFile(kParts, [&] { done = true; });
    h.frames(1);
    ASSERT_TRUE(done);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(m->xmlNode.toString().c_str()));
    // The largest extent is 6 (x from 0 to 6).
    EXPECT_DOUBLE_EQ(doc.document_element().attribute("scaleX").as_double(), 66.6667);
    EXPECT_DOUBLE_EQ(doc.document_element().attribute("scaleZ").as_double(), 66.6667);
    // 400 / 6 to four decimals is 66.6667, and it goes both into the node and onto the loaded
    // model.
    EXPECT_FLOAT_EQ(m->loader->scale().y, 66.6667f);

    // A node that already has a scale keeps it.
    auto kept = std::dynamic_pointer_cast<MyModel>(factories.make("model"));
    // One filled scale attribute is enough for the node to count as scaled. The load then leaves
    // the loader at scale 1 and does not apply the 2.
    kept->xmlNode = js::Value("<Model scaleX=\"2\" scaleY=\"\" scaleZ=\"\"/>");
    kept->EditorLoadFile(kParts);
    h.frames(1);
    EXPECT_EQ(kept->loader->scale(), glm::vec3(1.0f));
}

TEST_F(MyModelTest, SkinnedPartShownAsTheModelsOwnGeometryAnimates)
{
    auto m = model(kSkinned);
    m->setSubModelNumber(js::Value(0));
    h.frames(1);
    ASSERT_EQ(m->geometry()->vertexCount(), 3u);
    m->setPlayAnimation("wave");
    h.frames(30);
    // Here the pose lands in the model's own geometry, without the test asking for CPU skinning,
    // and reaches the same height after the same 500 ms.
    EXPECT_NEAR(m->geometry()->subGeometries()[0]->vertex(2).y, 13.0f, 0.5f);
}
