/*
 * Checks that geometry edits keep positions, normals, UVs, winding and the version counter in step
 * with one another. Most tests start from the one-triangle helper, change it through SubGeometry
 * or through a Geometry that holds it, and read the arrays back. The last ones cover ownership:
 * clones share no data with their source, and dispose empties sub-geometries that others still
 * hold.
 */
#include <functional>

#include <gtest/gtest.h>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/scene3d/BoxGeometry.hpp"
#include "platform/scene3d/Geometry.hpp"
#include "platform/scene3d/PlaneGeometry.hpp"

using namespace torvane::scene3d;

namespace {

// One upward-facing triangle in the XZ plane.
std::shared_ptr<SubGeometry> triangle()
{
    auto sub = std::make_shared<SubGeometry>();
    // The empty second list is the normals, which leaves them to be derived. Edges (0, 0, 1) and
    // (1, 0, 0) cross to (0, 1, 0), so this order of vertices faces up.
    sub->assign({0, 0, 0, 0, 0, 1, 1, 0, 0}, {}, {0, 0, 0, 1, 1, 0}, {0, 1, 2});
    return sub;
}

glm::vec3 normalOf(const SubGeometry& s, std::size_t i)
{
    return {s.normals()[i * 3], s.normals()[i * 3 + 1], s.normals()[i * 3 + 2]};
}

}  // namespace

TEST(GeometryTest, NormalsAreDerivedFromTheFacesWhenNotGiven)
{
    auto sub = triangle();
    EXPECT_NEAR(normalOf(*sub, 0).y, 1.0f, 1e-6f);
    // Swapping the winding through new indices derives the normals again.
    sub->setIndices({0, 2, 1});
    EXPECT_NEAR(normalOf(*sub, 0).y, -1.0f, 1e-6f);
}

TEST(GeometryTest, IndicesPastTheVerticesAreDroppedWithTheirTriangle)
{
    auto sub = triangle();
    // The second triangle names vertex 7 of three, and the last two indices make no whole
    // triangle, so only the first remains.
    sub->setIndices({0, 1, 2, 0, 1, 7, 2, 1});
    EXPECT_EQ(sub->triangleCount(), 1u);
}

TEST(GeometryTest, EveryChangeBumpsTheVersionForReupload)
{
    auto sub = triangle();
    auto v = sub->version();
    for (auto change : std::initializer_list<std::function<void()>>{
             [&] {
                 sub->translate({1, 0, 0});
             },
             [&] { sub->scaleUv(2, 2); }, [&] { sub->invertFaces(); }, [&] { sub->applyTransform(glm::mat4(1.0f)); },
             [&] {
                 sub->setSecondUvs({0, 0, 1, 1, 0, 1});
             }}) {
        change();
        EXPECT_GT(sub->version(), v);
        // Moving the mark on makes each change prove its own bump, not lean on an earlier one.
        v = sub->version();
    }
}

TEST(GeometryTest, InvertFacesSwapsWindingAndNormals)
{
    auto sub = triangle();
    sub->invertFaces();
    EXPECT_EQ(sub->indices(), (std::vector<std::uint32_t>{0, 2, 1}));
    EXPECT_NEAR(normalOf(*sub, 1).y, -1.0f, 1e-6f);
}

TEST(GeometryTest, TranslateScaleUvAndTransformMoveTheData)
{
    Geometry g;
    g.addSubGeometry(triangle());
    g.translate({10, 0, 0});
    EXPECT_EQ(g.bounds().min().x, 10);
    g.scaleUv(2, 3);
    EXPECT_EQ(g.subGeometries()[0]->uvs()[3], 3);  // second vertex v = 1 * 3
    // A quarter turn about X takes the upward normal to -Z.
    g.applyTransform(glm::rotate(glm::mat4(1.0f), glm::radians(90.0f), {1, 0, 0}));
    EXPECT_NEAR(normalOf(*g.subGeometries()[0], 0).z, 1.0f, 1e-5f);
}

TEST(GeometryTest, MirroringTransformKeepsFacesFacingOut)
{
    auto sub = triangle();
    // Negating x alone would turn the face's cross product to -Y, so the transform must also
    // reverse the winding.
    sub->applyTransform(glm::scale(glm::mat4(1.0f), {-1, 1, 1}));
    const auto& i = sub->indices();
    const glm::vec3 n = glm::cross(sub->vertex(i[1]) - sub->vertex(i[0]), sub->vertex(i[2]) - sub->vertex(i[0]));
    EXPECT_GT(n.y, 0.0f);
    EXPECT_GT(normalOf(*sub, 0).y, 0.0f);
}

TEST(GeometryTest, CloneIsIndependent)
{
    BoxGeometry box;
    auto copy = box.clone();
    copy->setDimension(Dimension::Width, 10);
    // The box is centred, so a maximum of 50 means its default width of 100 is untouched by the
    // copy's 10.
    EXPECT_EQ(box.bounds().max().x, 50);
    Geometry plain;
    plain.addSubGeometry(triangle());
    auto plainCopy = plain.clone();
    plainCopy->translate({5, 0, 0});
    EXPECT_EQ(plain.bounds().min().x, 0);
    EXPECT_NE(plainCopy->subGeometries()[0], plain.subGeometries()[0]);
}

TEST(GeometryTest, DisposeReleasesTheVertexData)
{
    PlaneGeometry plane;
    // Taken before dispose(), which empties the list, so the vertex data can still be checked
    // afterwards.
    auto sub = plane.subGeometries()[0];
    plane.dispose();
    EXPECT_TRUE(plane.subGeometries().empty());
    EXPECT_EQ(sub->vertexCount(), 0u);
    EXPECT_TRUE(plane.bounds().empty());
}
