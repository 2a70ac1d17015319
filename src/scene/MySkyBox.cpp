/*
 * Builds a sky from six face pictures and lends its cube texture to reflections. Naming a face
 * starts loading through Init; each picture lands in `arrived`, and `build` makes the cube once
 * all six are held. It then hands the new cube to the followers and runs the waiting callbacks.
 * Hiding drops the cube but keeps the pictures, so showing again needs no loading. A full clean
 * drops the pictures as well and ignores late arrivals until the next Init.
 */
#include "scene/MySkyBox.hpp"

#include "engine/AssetCache.hpp"
#include "engine/TorvaneEngine.hpp"
#include "platform/js/Callable.hpp"

namespace torvane {

MySkyBox::MySkyBox() = default;

MySkyBox::~MySkyBox()
{
    // The cube may be lent to reflections that outlive the box: they must see it released.
    if (cube_) cube_->dispose();
}

// ---------------------------------------------------------------- GameObject

std::string MySkyBox::textOf(std::string_view member) const
{
    const js::Value v = const_cast<MySkyBox*>(this)->getProperty(member);
    return v.isNullish() ? std::string() : v.toString();
}

void MySkyBox::setText(std::string_view member, const std::string& value) { setProperty(member, js::Value(value)); }

bool MySkyBox::has(Operation op) const
{
    return op == Operation::Init || op == Operation::clean || op == Operation::Remove;
}

void MySkyBox::call(Operation op)
{
    if (op == Operation::Init) {
        Init();
    } else if (op == Operation::clean || op == Operation::Remove) {
        // Both operations do a full clean; the partial one is reached through `clean(false)`.
        clean(true);
    }
}

bool MySkyBox::hasProperty(std::string_view member) const
{
    return hasMember(member) && !classTable().hasMethod(member);
}

double MySkyBox::getNumber(std::string_view member) const
{
    return const_cast<MySkyBox*>(this)->getProperty(member).toNumber();
}

void MySkyBox::setNumber(std::string_view member, double value) { setProperty(member, js::Value(value)); }

// ---------------------------------------------------------------- faces

void MySkyBox::setFace(Face f, const std::string& name)
{
    faces_[f] = name;
    // Init asks again for every named face, not just this one: naming six faces in turn makes
    // 1+2+3+4+5+6 = 21 requests.
    Init();
}

void MySkyBox::Init()
{
    TorvaneEngine* engine = TorvaneEngine::GetEngine();
    if (!engine) {
        return;
    }
    // Lifts the block set by a full clean, which keeps the face names, so Init can bring a cleaned
    // box back.
    released_ = false;
    for (int f = Right; f <= Back; ++f) {
        const std::string& name = faces_[static_cast<std::size_t>(f)];
        if (name.empty()) {
            continue;
        }
        // The loader's callback holds the box weakly, so a pending picture neither keeps it alive
        // nor touches it after its end.
        std::weak_ptr<Node> weak = weak_from_this();
        engine->assetCache().LoadBitmap(
            name,
            [weak, f](const std::string& address, std::shared_ptr<raster::Picture> picture) {
                if (auto self = std::static_pointer_cast<MySkyBox>(weak.lock())) {
                    self->arrived(f, address, std::move(picture));
                }
            },
            kFaceSize, kFaceSize);
    }
}

void MySkyBox::arrived(int face, const std::string& address, std::shared_ptr<raster::Picture> picture)
{
    // A face renamed while its old picture was on the way keeps the new name's picture.
    if (released_ || faces_[static_cast<std::size_t>(face)] != address) {
        return;
    }
    // A failed or empty picture clears the slot, which makes `build` stop early.
    bitmaps_[static_cast<std::size_t>(face)] = picture && !picture->empty() ? std::move(picture) : nullptr;
    build();
}

void MySkyBox::build()
{
    // One missing face ends the build before releaseCube, so a cube already in use stays until a
    // full set can replace it.
    for (const auto& bitmap : bitmaps_) {
        if (!bitmap) {
            return;
        }
    }
    releaseCube();
    std::array<const raster::Picture*, 6> pictures;
    for (std::size_t i = 0; i < pictures.size(); ++i) pictures[i] = bitmaps_[i].get();
    cube_ = scene3d::CubeTexture::create(pictures, kFaceSize);
    // On failure the old cube is already gone; followers are not called and the callbacks keep
    // waiting for a later build.
    if (!cube_) {
        return;
    }
    sky_ = std::make_shared<scene3d::SkyBox>(cube_);
    // A hidden box still gets its cube when pictures arrive, so followers and callbacks are
    // served, but the sky is not attached.
    if (visible_) {
        Node::addChild(sky_);
    }
    // Expired followers are removed first, so the lock in the loop below can be used without a
    // null check.
    std::erase_if(followers_, [](const auto& weak) { return weak.expired(); });
    for (const auto& weak : followers_) {
        weak.lock()->setCubeTexture(cube_);
    }
    // A callback may register another; it runs in this same round.
    while (!waiting_.empty()) {
        // Taken from the back, so the callback registered last runs first.
        auto callback = std::move(waiting_.back());
        waiting_.pop_back();
        callback();
    }
}

void MySkyBox::releaseCube()
{
    if (cube_) {
        // Dispose comes before reset because reflections may share the cube: dropping this pointer
        // alone would leave it alive with them.
        cube_->dispose();
        cube_.reset();
    }
    if (sky_) {
        sky_->dispose();
        sky_.reset();
    }
}

void MySkyBox::setVisible(bool visible)
{
    visible_ = visible;
    if (visible) {
        // Rebuilds from the held pictures; with a face still missing this does nothing, and the
        // last arrival builds instead.
        build();
    } else {
        releaseCube();
    }
}

void MySkyBox::OnLoadComplete(std::function<void()> callback)
{
    if (!callback) {
        return;
    }
    // The test is for a cube, not for loaded pictures, so a callback registered while hiding has
    // released the cube waits for the next build.
    if (cube_) {
        callback();
    } else {
        waiting_.push_back(std::move(callback));
    }
}

// Held weakly, and only told of cubes built from now on; the caller must fetch the present one
// itself.
void MySkyBox::follow(const std::weak_ptr<scene3d::EnvMapMethod>& reflection) { followers_.push_back(reflection); }

void MySkyBox::clean(bool full)
{
    releaseCube();
    if (full) {
        bitmaps_ = {};
        waiting_.clear();
        // Pictures still on their way would otherwise refill the slots of a removed box.
        released_ = true;
        Node::dispose();
    }
}

// ---------------------------------------------------------------- class table

const js::ClassTable& MySkyBox::table()
{
    using S = MySkyBox;
    static const js::ClassTable t = [] {
        js::ClassBuilder<S> b("MySkyBox");
        // The order must match the Face values, since the same index picks the script name and the
        // face.
        static const char* const names[] = {"right", "left", "top", "bottom", "front", "back"};
        for (int f = Right; f <= Back; ++f) {
            const auto face = static_cast<Face>(f);
            b.property(
                names[f], [face](S& s) { return s.face(face); },
                [face](S& s, std::string name) { s.setFace(face, name); });
        }
        b.property("visible", &S::visible, &S::setVisible)
            .property(
                "id", [](S& s) { return s.id_.value_or(0); }, [](S& s, int v) { s.id_ = v; })
            .property(
                "name", [](S& s) { return s.Node::name(); }, [](S& s, std::string v) { s.Node::setName(std::move(v)); })
            .readOnly("level", [](S& s) { return s.level_ ? js::Value(*s.level_) : js::Value::null(); })
            .field("xmlNode", &S::xmlNode)
            .property(
                "guid", [](S& s) { return s.guid_; }, &S::setGuid)
            .field("originalGuid", &S::originalGuid)
            .method("Init", [](S& s) { s.Init(); })
            .method("OnLoadComplete",
                    [](S& s, js::Value fn) {
                        js::Callable callback(std::move(fn));
                        if (callback) {
                            s.OnLoadComplete([callback] { callback(); });
                        }
                    })
            .method("clean", [](S& s, js::Value full) { s.clean(full.isUndefined() || full.toBoolean()); })
            .method("remove", [](S& s) { s.clean(true); });
        return b.build();
    }();
    return t;
}

}  // namespace torvane
