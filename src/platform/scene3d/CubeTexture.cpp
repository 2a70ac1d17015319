/*
 * Builds a cube from six equal square textures, scaling pictures first where needed. All creation
 * paths end in the overload that takes textures, which makes the final check on presence and size.
 */
#include "platform/scene3d/CubeTexture.hpp"

#include "platform/raster/PictureScaler.hpp"

namespace torvane::scene3d {

std::shared_ptr<CubeTexture> CubeTexture::create(std::array<std::shared_ptr<Texture>, kFaces> faces)
{
    if (!faces[0]) return nullptr;
    const int size = faces[0]->width();
    for (const auto& f : faces)
        if (!f || f->width() != size || f->height() != size) return nullptr;
    // The constructor is private, which rules out make_shared here.
    std::shared_ptr<CubeTexture> cube(new CubeTexture());
    cube->faces_ = std::move(faces);
    cube->size_ = size;
    return cube;
}

std::shared_ptr<CubeTexture> CubeTexture::create(const std::array<const raster::Picture*, kFaces>& faces, int size)
{
    if (size <= 0 || size > Texture::kMaxSide) return nullptr;
    std::array<std::shared_ptr<Texture>, kFaces> textures;
    for (int i = 0; i < kFaces; ++i) {
        const raster::Picture* p = faces[static_cast<std::size_t>(i)];
        if (!p || p->empty()) return nullptr;
        // A picture already of the right size skips the scaler. A null texture from either branch
        // is refused by the final create.
        textures[static_cast<std::size_t>(i)] = p->width() == size && p->height() == size
                                                    ? Texture::create(*p)
                                                    : Texture::create(raster::PictureScaler::scale(*p, size, size));
    }
    return create(std::move(textures));
}

std::shared_ptr<CubeTexture> CubeTexture::fromOnePicture(const raster::Picture& picture, int size)
{
    std::array<const raster::Picture*, kFaces> faces;
    // The six pointers share one picture, but each face gets a texture of its own.
    faces.fill(&picture);
    return create(faces, size);
}

void CubeTexture::dispose()
{
    // Only this cube's references are dropped; a face texture held elsewhere lives on.
    for (auto& f : faces_) f.reset();
    gpu_.reset();
    disposed_ = true;
}

}  // namespace torvane::scene3d
