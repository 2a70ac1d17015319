/*
 * Keeps a named record of material settings and applies them to the scene3d material that meshes
 * draw with. Setters store what was asked for, then pass it on if the record has a surface of its
 * own; a new surface chosen by picture or colour gets the stored settings again. `Init` replays
 * the names of fog, lights, shadow and reflection, in that order, because shadows depend on the
 * picked lights. Pictures and sky boxes answer later, through callbacks that hold the record
 * weakly and drop answers that are out of date.
 */
#include "scene/MyMaterial.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/AssetCache.hpp"
#include "engine/PickedLights.hpp"
#include "engine/TorvaneEngine.hpp"
#include "platform/js/Conversions.hpp"
#include "platform/scene3d/DefaultMaterial.hpp"
#include "platform/scene3d/DirectionalLight.hpp"
#include "platform/scene3d/TextureMaterial.hpp"
#include "scene/MyDirectionalLight.hpp"
#include "scene/MySkyBox.hpp"
#include "scene/SurfaceShadows.hpp"

namespace torvane {

MyMaterial::MyMaterial() : material_(scene3d::DefaultMaterial::material()) {}

MyMaterial::~MyMaterial() = default;

// Null also means "standing on the default", so a setter that goes through here only stores its
// value until the record gets a surface of its own.
scene3d::Material* MyMaterial::surface() const
{
    // Every mesh without a material of its own draws with the engine's default: a record standing
    // on it must not light or fade them all.
    return material_ && material_ != scene3d::DefaultMaterial::material() ? material_.get() : nullptr;
}

TorvaneEngine* MyMaterial::engine() const { return TorvaneEngine::GetEngine(); }

// No engine at all counts as not running, so such a record follows the same path as one being
// edited.
bool MyMaterial::engineRunning() const
{
    const TorvaneEngine* e = engine();
    return e && e->running();
}

// Each call makes a new material, so two records of the same colour can be changed apart. The
// values set here are starting points: `applySurfaceSettings` then overwrites both-sides with the
// record's flag, while ambient and repeat last until the record has been given its own.
std::shared_ptr<scene3d::ColorMaterial> MyMaterial::LoadColorMaterial(std::uint32_t color)
{
    auto material = std::make_shared<scene3d::ColorMaterial>(color);
    material->setAmbient(0.5f);
    material->setAmbientColor(0x777777);
    material->setBothSides(true);
    material->setRepeat(true);
    return material;
}

std::uint32_t MyMaterial::ParseColor(const std::string& text)
{
    // parseInt's reading: leading blanks, a sign, "0x" for hexadecimal, then as many digits as
    // there are; anything else is 0. Large values wrap as ToUint32 would.
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    // The sign is read before the "0x" test, so "-0x10" is read as hexadecimal too and gives -16
    // before wrapping.
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int base = 10;
    if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // A double takes long digit strings without integer overflow; the wrap to 32 bits waits until
    // the end. "0x1F" runs 0, then 0 * 16 + 1 = 1, then 1 * 16 + 15 = 31.
    double value = 0.0;
    bool any = false;
    for (; i < text.size(); ++i) {
        const int c = std::tolower(static_cast<unsigned char>(text[i]));
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        // The first character that is no digit of the base ends the number, so "12px" gives 12 and
        // "#ff0000" ends at once with no digits and gives 0.
        if (digit < 0) break;
        value = value * base + digit;
        any = true;
    }
    // Reached by empty text, a lone sign or a bare "0x".
    if (!any) {
        return 0;
    }
    // Negative values wrap around: "-1" becomes 4294967295, which is 0xFFFFFFFF.
    return js::toUint32(negative ? -value : value);
}

// ---------------------------------------------------------------- GameObject

std::string MyMaterial::textOf(std::string_view member) const
{
    const js::Value v = const_cast<MyMaterial*>(this)->getProperty(member);
    return v.isNullish() ? std::string() : v.toString();
}

void MyMaterial::setText(std::string_view member, const std::string& value) { setProperty(member, js::Value(value)); }

// Only these three names are run; another name does nothing and raises no error.
void MyMaterial::invoke(std::string_view method)
{
    if (method == "Reset") {
        Reset();
    } else if (method == "Init") {
        Init();
    } else if (method == "dispose") {
        dispose();
    }
}

void MyMaterial::call(Operation op)
{
    if (op == Operation::Init) {
        Init();
    } else if (op == Operation::dispose) {
        dispose();
    }
}

// Methods are members without a value, so they are ruled out before a caller tries to read one as
// text or a number.
bool MyMaterial::hasProperty(std::string_view member) const
{
    return hasMember(member) && !classTable().hasMethod(member);
}

double MyMaterial::getNumber(std::string_view member) const
{
    return const_cast<MyMaterial*>(this)->getProperty(member).toNumber();
}

void MyMaterial::setNumber(std::string_view member, double value) { setProperty(member, js::Value(value)); }

// ---------------------------------------------------------------- picture and colour

void MyMaterial::chooseSurface()
{
    // The order decides which setting wins: picture, then colour, then the default. Without an
    // engine there is no asset cache, so a record with a picture falls back to its colour, or to
    // the default if it has none.
    TorvaneEngine* e = engine();
    if (!picture_.empty() && e) {
        // One texture material per picture name, shared by every record that names it.
        material_ = e->assetCache().LoadMaterial(picture_, name_);
    } else if (!color_.empty()) {
        material_ = LoadColorMaterial(ParseColor(color_));
    } else {
        material_ = scene3d::DefaultMaterial::material();
    }
}

void MyMaterial::surfaceChanged()
{
    // Outside a run the whole of `Init` is repeated, which also lists the record under its name
    // and replays fog, lights, shadow and reflection. During a run only the plain surface settings
    // are put on the new material.
    if (!engineRunning()) {
        Init();
    } else {
        // A running script's change shows at once; a fresh surface takes the stored settings.
        applySurfaceSettings();
    }
    // The engine is told by name, so a nameless record has nothing to announce.
    if (TorvaneEngine* e = engine(); e && !name_.empty()) {
        e->InitModelTextures(name_);
    }
}

void MyMaterial::setPicture(const std::string& picture)
{
    // The name must be stored before `chooseSurface` reads it. Emptying the picture brings back a
    // colour that was set earlier, since `color_` is kept meanwhile.
    picture_ = picture;
    chooseSurface();
    surfaceChanged();
}

void MyMaterial::setColor(const std::string& color)
{
    color_ = color;
    // A picture wins over a colour; the colour waits until the picture is emptied.
    if (!picture_.empty()) {
        return;
    }
    chooseSurface();
    surfaceChanged();
}

// ---------------------------------------------------------------- surface settings

void MyMaterial::applyAlpha()
{
    scene3d::Material* s = surface();
    if (!s) {
        return;
    }
    // Outside a run a nearly clear material would be lost to the editor.
    const double shown = engineRunning() ? alpha_ : std::max(alpha_, minShownAlpha);
    // Only the value sent to the surface is raised; `alpha_` keeps what was asked for, so the real
    // alpha shows once settings are applied during a run.
    s->setAlpha(static_cast<float>(shown));
}

void MyMaterial::setAlpha(double v)
{
    // NaN means fully opaque. Other values are held between 0 and 1: 1.4 becomes 1 and -0.2
    // becomes 0.
    alpha_ = std::isnan(v) ? 1.0 : std::clamp(v, 0.0, 1.0);
    applyAlpha();
}

void MyMaterial::setAlphaBlending(bool on)
{
    alphaBlending_ = on;
    if (scene3d::Material* s = surface()) s->setAlphaBlending(on);
}

void MyMaterial::setAlphaThreshold(double v)
{
    // NaN becomes 0 here, not 1 as for alpha. The clamped value is stored even without a surface,
    // for `applySurfaceSettings` to use later.
    alphaThreshold_ = std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0);
    if (scene3d::Material* s = surface()) s->setAlphaThreshold(static_cast<float>(alphaThreshold_));
}

void MyMaterial::setBothSides(bool on)
{
    bothSides_ = on;
    if (scene3d::Material* s = surface()) s->setBothSides(on);
}

void MyMaterial::setSmooth(bool on)
{
    smooth_ = on;
    if (scene3d::Material* s = surface()) s->setSmooth(on);
}

void MyMaterial::setMipmap(bool on)
{
    if (scene3d::Material* s = surface()) s->setMipmap(on);
}

void MyMaterial::setAnimateUVs(bool on)
{
    if (scene3d::Material* s = surface()) s->setAnimateUVs(on);
}

void MyMaterial::setRepeat(bool on)
{
    // Once set, this choice replaces the material's own on every later surface; until then the
    // material keeps what it was made with.
    repeat_ = on;
    if (scene3d::Material* s = surface()) s->setRepeat(on);
}

void MyMaterial::setSpecular(double v)
{
    // NaN and infinity change nothing, so the last good value stays. Negative values are raised to
    // 0, so -3 is stored as 0. Gloss and ambient follow the same rule.
    if (!std::isfinite(v)) return;
    specular_ = std::max(v, 0.0);
    if (scene3d::Material* s = surface()) s->setSpecular(static_cast<float>(*specular_));
}

void MyMaterial::setGloss(double v)
{
    if (!std::isfinite(v)) return;
    gloss_ = std::max(v, 0.0);
    if (scene3d::Material* s = surface()) s->setGloss(static_cast<float>(*gloss_));
}

void MyMaterial::setAmbient(double v)
{
    if (!std::isfinite(v)) return;
    ambient_ = std::max(v, 0.0);
    if (scene3d::Material* s = surface()) s->setAmbient(static_cast<float>(*ambient_));
}

// Puts the stored settings on a surface that has just been chosen or made. Repeat, specular, gloss
// and ambient are optional and are sent only once they have been set, so a new colour material
// keeps its ambient of 0.5 and its repeat until the record says otherwise.
void MyMaterial::applySurfaceSettings()
{
    scene3d::Material* s = surface();
    if (!s) {
        return;
    }
    applyAlpha();
    s->setBothSides(bothSides_);
    s->setSmooth(smooth_);
    s->setAlphaBlending(alphaBlending_);
    s->setAlphaThreshold(static_cast<float>(alphaThreshold_));
    if (repeat_) s->setRepeat(*repeat_);
    if (specular_) s->setSpecular(static_cast<float>(*specular_));
    if (gloss_) s->setGloss(static_cast<float>(*gloss_));
    if (ambient_) s->setAmbient(static_cast<float>(*ambient_));
}

// ---------------------------------------------------------------- lights and shadows

void MyMaterial::setLightPicker(const std::string& names)
{
    // The names are kept even when no picker can be made now, so that `Init` can try again.
    lightPicker_ = names;
    scene3d::Material* s = surface();
    if (!s) {
        return;
    }
    TorvaneEngine* e = engine();
    // An available accelerometer is taken as the mark of a mobile device, where lights stay off
    // unless the setup turns them on.
    const bool lightsOff = e && e->accelerometer.isSupported() && !e->setup.enableLightsOnMobile;
    if (!e || !e->running() || lightsOff) {
        // Clearing the picker also leaves the material without a first light, so a later
        // `setShadowType` makes no shadow method.
        s->setLightPicker(nullptr);
        return;
    }
    s->setLightPicker(PickedLights::pickerFor(e->lights(), names));
}

std::shared_ptr<scene3d::Light> MyMaterial::firstPickedLight() const
{
    // Null covers no material, no picker and whatever the picker returns for an empty choice;
    // callers must check before using the light.
    if (!material_ || !material_->lightPicker()) {
        return nullptr;
    }
    return material_->lightPicker()->firstLight();
}

// The near method is built on top of the base one, so a caller that releases the base must also
// rebuild or release the near method, as `setShadowType` does.
void MyMaterial::releaseBaseShadow()
{
    if (baseShadow_) {
        baseShadow_->dispose();
        baseShadow_.reset();
    }
}

void MyMaterial::releaseNearShadow()
{
    if (nearShadow_) {
        nearShadow_->dispose();
        nearShadow_.reset();
    }
}

// The near method wraps the base one, so it is the one to show while both exist; null means no
// shadow.
std::shared_ptr<scene3d::ShadowMapMethod> MyMaterial::GetShadowMapMethod() const
{
    if (nearShadow_) return nearShadow_;
    return baseShadow_;
}

SurfaceMaterialView* MyMaterial::surfaceView()
{
    if (!material_) {
        return nullptr;
    }
    // The view is kept while the material stays the same, so repeated reads give scripts the same
    // object. A change of picture or colour replaces it at the next read.
    if (!surfaceView_ || surfaceView_->material() != material_) {
        surfaceView_ = std::make_unique<SurfaceMaterialView>(material_);
    }
    return surfaceView_.get();
}

js::Value MyMaterial::scriptShadowMethod(js::Heap& heap)
{
    const auto method = GetShadowMapMethod();
    if (!method) {
        return js::Value::null();
    }
    // As with the surface view, a new wrapper is made only when the method behind it has changed,
    // for example when a near limit was added or dropped.
    if (!shadowView_ || shadowView_->method() != method) {
        shadowView_ = std::make_unique<ShadowMethodView>(method);
    }
    return shadowView_->wrapper(heap);
}

void MyMaterial::setShadowType(const std::string& type)
{
    // The light is needed first, since both the engine's choice of type and the filters allowed
    // below depend on it.
    const auto light = firstPickedLight();
    TorvaneEngine* e = engine();
    shadowType_ = e ? e->GetShadowType(type, dynamic_cast<const GameObject*>(light.get())) : type;
    scene3d::Material* s = surface();
    // The type has already been stored, so without a surface or a picked light the shadows in
    // place are left alone and `Init` can ask again later.
    if (!s || !light) {
        return;
    }
    releaseBaseShadow();
    // "Hard" works for other kinds of light too, but the softer filters are given to directional
    // lights only. "Soft" on a light of another kind therefore leaves the filter empty, and the
    // surface ends up without a shadow method.
    const bool directional = dynamic_cast<const scene3d::DirectionalLight*>(light.get()) != nullptr;
    std::optional<scene3d::ShadowFilter> filter;
    if (shadowType_ == "Hard") {
        filter = scene3d::ShadowFilter::Hard;
    } else if (directional && shadowType_ == "Soft") {
        filter = scene3d::ShadowFilter::Soft;
    } else if (directional && shadowType_ == "Filtered") {
        filter = scene3d::ShadowFilter::Filtered;
    } else if (directional && shadowType_ == "Triple Filtered") {
        filter = scene3d::ShadowFilter::TripleFiltered;
    }
    if (filter) {
        baseShadow_ = std::make_shared<scene3d::ShadowMapMethod>(light, *filter);
    }
    // The near method still refers to the base just disposed. `setShadowDistance` drops it, makes
    // a new one over the new base and hands the result to the surface, so nothing is left to do
    // here.
    if (nearShadow_ && baseShadow_) {
        // The near limit carries over to the new method.
        setShadowDistance(js::Value(shadowDistance_));
        return;
    }
    // No near limit to carry over, or no new base to carry it to. A null base here takes the
    // shadow off the surface.
    releaseNearShadow();
    s->setShadowMethod(baseShadow_);
}

void MyMaterial::setShadowDistance(const js::Value& distance)
{
    // A near limit has nothing to work on without a base shadow, so the shadow type has to be set
    // before the distance.
    if (!baseShadow_) {
        return;
    }
    releaseNearShadow();
    // None, blank text and text that does not read as a number drop the limit.
    const double d = SurfaceShadows::distanceOf(distance);
    // With a base from a `MyDirectionalLight`, a distance of 300 gives a near method limited to
    // 300. A distance of 0 or below is stored but makes no near method, and the surface goes back
    // to the plain base shadow.
    if (std::isfinite(d)) {
        shadowDistance_ = d;
        if (d > 0 && dynamic_cast<const MyDirectionalLight*>(baseShadow_->light().get())) {
            nearShadow_ = std::make_shared<scene3d::NearShadowMapMethod>(baseShadow_, static_cast<float>(d));
        }
    }
    if (scene3d::Material* s = surface()) {
        s->setShadowMethod(GetShadowMapMethod());
    }
}

// ---------------------------------------------------------------- maps

scene3d::TextureMaterial* MyMaterial::textureSurface() const
{
    // Null for colour materials and for the default, since the cast of a null surface is null as
    // well. Normal maps, specular maps, light maps and fog therefore reach picture surfaces only.
    return dynamic_cast<scene3d::TextureMaterial*>(surface());
}

void MyMaterial::loadMap(MapSlot slot, const std::string& name)
{
    TorvaneEngine* e = engine();
    scene3d::TextureMaterial* t = textureSurface();
    // The callers have stored the name by now, but nothing is loaded outside a run or for a
    // surface that is not a picture.
    if (!e || !e->running() || !t) {
        return;
    }
    auto& texture = slot == MapSlot::Normal ? normalTexture_ : specularTexture_;
    const auto apply = [slot](scene3d::Material& m, std::shared_ptr<scene3d::Texture> tex) {
        if (slot == MapSlot::Normal)
            m.setNormalMap(std::move(tex));
        else
            m.setSpecularMap(std::move(tex));
    };
    // An empty name takes the map away at once, without asking the asset cache.
    if (name.empty()) {
        if (texture) texture->dispose();
        texture.reset();
        apply(*t, nullptr);
        return;
    }
    // A weak pointer keeps a slow load from holding the record alive; if the record is gone when
    // the picture comes, the answer is dropped.
    std::weak_ptr<MyMaterial> weak = weak_from_this();
    e->assetCache().LoadBitmap(name, [weak, slot, apply](const std::string& address, AssetCache::Picture picture) {
        auto self = weak.lock();
        if (!self) return;
        // The name is read again when the answer comes, because loads may finish out of order. If
        // "a" was asked for and then "b", a late answer for "a" finds "b" here and stops.
        const std::string& wanted = slot == MapSlot::Normal ? self->normalMap_ : self->specularMap_;
        // An answer to a name since replaced changes nothing.
        if (address != wanted) return;
        auto& held = slot == MapSlot::Normal ? self->normalTexture_ : self->specularTexture_;
        if (held) held->dispose();
        // A failed load has no picture, so the old map is cleared instead of staying on under the
        // new name.
        held = picture ? scene3d::Texture::create(*picture) : nullptr;
        if (scene3d::Material* s = self->surface()) apply(*s, held);
    });
}

void MyMaterial::setNormalMap(const std::string& name)
{
    // The name goes in before the load starts, because the answer is checked against this field.
    normalMap_ = name;
    loadMap(MapSlot::Normal, name);
}

void MyMaterial::setSpecularMap(const std::string& name)
{
    specularMap_ = name;
    loadMap(MapSlot::Specular, name);
}

void MyMaterial::setLightMap(const std::string& name)
{
    lightMap_ = name;
    TorvaneEngine* e = engine();
    if (!e || !e->running() || !textureSurface()) {
        return;
    }
    if (name.empty()) {
        RemoveLightmap();
        return;
    }
    std::weak_ptr<MyMaterial> weak = weak_from_this();
    e->assetCache().LoadBitmap(name, [weak](const std::string& address, AssetCache::Picture picture) {
        auto self = weak.lock();
        // An answer counts only while its name is still the wanted one. Setting an empty name
        // meanwhile makes a pending answer fail this test.
        if (!self || address != self->lightMap_) return;
        // The old light map goes even if the new picture failed to load, so a failed change leaves
        // the surface without one.
        self->RemoveLightmap();
        scene3d::Material* s = self->surface();
        if (!picture || !s) return;
        self->lightMapTexture_ = scene3d::Texture::create(*picture);
        if (!self->lightMapTexture_) return;
        // The light map is multiplied into the surface. The choice of UV set is read now, when the
        // picture has arrived, so changing `lightMapSecondaryUV` afterwards does not alter this
        // method; the light map has to be set again.
        self->lightMapMethod_ = std::make_shared<scene3d::LightMapMethod>(
            self->lightMapTexture_, scene3d::LightMapBlend::Multiply,
            self->lightMapSecondaryUV ? scene3d::LightMapUv::Secondary : scene3d::LightMapUv::Primary);
        s->addMethod(self->lightMapMethod_);
    });
}

void MyMaterial::RemoveLightmap()
{
    if (lightMapMethod_) {
        // The surface may have been swapped since the method was added, so the current material is
        // asked before anything is removed. The method is taken off and disposed before the
        // texture it draws from.
        if (material_ && material_->hasMethod(*lightMapMethod_)) material_->removeMethod(*lightMapMethod_);
        lightMapMethod_->dispose();
        lightMapMethod_.reset();
    }
    if (lightMapTexture_) {
        lightMapTexture_->dispose();
        lightMapTexture_.reset();
    }
}

// ---------------------------------------------------------------- reflections

void MyMaterial::setReflectionSkyBox(const std::string& name)
{
    // The picture name is kept although the sky box replaces it on the surface; when both are
    // stored, `Init` asks for the sky box.
    reflectionSkyBox_ = name;
    setReflection(name, {});
}

void MyMaterial::setReflectionPicture(const std::string& name)
{
    reflectionPicture_ = name;
    setReflection({}, name);
}

void MyMaterial::setReflection(const std::string& skyBox, const std::string& picture)
{
    // Each request takes the next number and each answer must still match it. If request 4 is
    // waiting for a sky box when request 5 asks for a picture, the answer to 4 finds 5 stored and
    // is ignored. Names alone would not do, as two kinds of source share one reflection.
    const std::uint64_t request = ++reflectionRequest_;
    if ((!skyBox.empty() || !picture.empty()) && !surface()) {
        // A reflection needs a surface of its own: the default is every unmaterialled mesh's.
        material_ = LoadColorMaterial(0xFFFFFF);
        applySurfaceSettings();
    }
    RemoveEnvMap();
    // Only a cube built here from a single picture is disposed. A sky box's cube is never stored
    // in `ownCube_`, as it stays in use by the box.
    if (ownCube_) {
        ownCube_->dispose();
        ownCube_.reset();
    }
    TorvaneEngine* e = engine();
    if (!e) {
        return;
    }
    std::weak_ptr<MyMaterial> weak = weak_from_this();
    if (!skyBox.empty()) {
        // Anything by that name other than a sky box gives no reflection.
        auto box = std::dynamic_pointer_cast<MySkyBox>(e->GetModelByName(skyBox));
        if (!box) {
            return;
        }
        std::weak_ptr<MySkyBox> weakBox = box;
        // Both the record and the sky box are held weakly, so waiting for the load keeps neither
        // alive, and the cube is checked again once loading is done.
        box->OnLoadComplete([weak, weakBox, request] {
            auto self = weak.lock();
            auto b = weakBox.lock();
            if (!self || !b || request != self->reflectionRequest_ || !b->cubeTexture()) return;
            self->addEnvMap(b->cubeTexture());
            b->follow(self->envMap_);
        });
    } else if (!picture.empty()) {
        e->assetCache().LoadBitmap(
            picture,
            [weak, request](const std::string&, AssetCache::Picture bitmap) {
                auto self = weak.lock();
                if (!self || request != self->reflectionRequest_ || !bitmap) return;
                auto cube = scene3d::CubeTexture::fromOnePicture(*bitmap, MySkyBox::kFaceSize);
                if (!cube) return;
                // Kept so that the next reflection request or `dispose` can free it; `addEnvMap`
                // only gives it to the method.
                self->ownCube_ = cube;
                self->addEnvMap(std::move(cube));
            },
            MySkyBox::kFaceSize, MySkyBox::kFaceSize);
    }
}

void MyMaterial::addEnvMap(std::shared_ptr<scene3d::CubeTexture> cube)
{
    // Taking off the old method first keeps the record at one environment map, however many
    // answers arrive.
    RemoveEnvMap();
    // A record that was disposed while a picture was loading has no material left to reflect on.
    if (!material_) {
        return;
    }
    envMap_ = std::make_shared<scene3d::EnvMapMethod>(std::move(cube));
    material_->addMethod(envMap_);
}

void MyMaterial::RemoveEnvMap()
{
    if (envMap_) {
        // The map may sit on an earlier surface, so it is removed from the current one only if
        // found there, but it is disposed either way.
        if (material_ && material_->hasMethod(*envMap_)) material_->removeMethod(*envMap_);
        envMap_->dispose();
        envMap_.reset();
    }
}

// ---------------------------------------------------------------- fog

void MyMaterial::setFog(const std::string& name)
{
    // The name is kept even when the surface cannot take fog now, so `Init` can look it up again.
    fog_ = name;
    scene3d::TextureMaterial* t = textureSurface();
    if (!t) {
        return;
    }
    // The fog is taken off but not disposed, because it belongs to the registry and other
    // materials may be showing it.
    if (fogMethod_) {
        if (t->hasMethod(*fogMethod_)) t->removeMethod(*fogMethod_);
        fogMethod_.reset();
    }
    TorvaneEngine* e = engine();
    if (name.empty() || !e || !e->running()) {
        return;
    }
    // One fog of the registry may ride on many materials.
    auto fog = std::dynamic_pointer_cast<scene3d::FogMethod>(e->lights().fogByName(name));
    // A name that is unknown, or whose fog has been disposed, leaves the surface without fog.
    if (!fog || fog->disposed()) {
        return;
    }
    // Records that name the same picture share one material, so another record may have added this
    // fog already; the test stops it from being added twice.
    if (!t->hasMethod(*fog)) t->addMethod(fog);
    fogMethod_ = std::move(fog);
}

// ---------------------------------------------------------------- life

void MyMaterial::Init()
{
    TorvaneEngine* e = engine();
    // Listing needs a shared pointer to this record, so one not owned by a `shared_ptr` is passed
    // over. A record already listed under the name is replaced.
    if (auto self = weak_from_this().lock(); self && e && !name_.empty()) {
        e->materialListByName()[name_] = self;
    }
    // The fog is looked up afresh, so one disposed since the last `Init` is dropped here.
    if (!fog_.empty()) {
        setFog(fog_);
    }
    // Lights come before the shadow type, which needs the first picked light. Both steps are
    // skipped when the surface already has its picker or method, so repeated calls do not rebuild
    // them.
    if (!lightPicker_.empty() && surface() && !surface()->lightPicker()) {
        setLightPicker(lightPicker_);
    }
    if (!shadowType_.empty() && surface() && !surface()->shadowMethod()) {
        setShadowType(shadowType_);
    }
    // The first picked light lends its shadow distance.
    double lent = 0;
    if (auto* light = dynamic_cast<GameObject*>(firstPickedLight().get());
        light && light->hasProperty("shadowDistance")) {
        lent = light->getNumber("shadowDistance");
    }
    // A light with a distance of 400 passes on the text "400", which gives a near limit if the
    // light is a `MyDirectionalLight`. 0, NaN, infinity or no light passes undefined, which drops
    // any limit set before.
    setShadowDistance(lent != 0.0 && std::isfinite(lent) ? js::Value(js::Value(lent).toString()) : js::Value());
    if (scene3d::Material* s = surface()) {
        applySurfaceSettings();
        // A reflection whose cube was released (a sky box hidden or rebuilt) is asked for again.
        const bool held =
            envMap_ && s->hasMethod(*envMap_) && envMap_->cubeTexture() && !envMap_->cubeTexture()->disposed();
        // Asking only when the reflection is missing keeps a repeated `Init` from loading the same
        // picture again.
        if (!held) {
            if (!reflectionSkyBox_.empty()) {
                setReflectionSkyBox(reflectionSkyBox_);
            } else if (!reflectionPicture_.empty()) {
                setReflectionPicture(reflectionPicture_);
            }
        }
    }
}

void MyMaterial::Reset()
{
    // The near limit goes first; otherwise `setShadowType` could carry it over to a new base
    // method.
    setShadowDistance(js::Value());
    setShadowType("");
    setNormalMap("");
    setSpecularMap("");
    setLightMap("");
    // The reflection names stay stored, so a later `Init` can bring the reflection back.
    RemoveEnvMap();
    // `setLightMap` returns early outside a run or without a picture surface, so the method and
    // its texture are released directly as well.
    RemoveLightmap();
}

void MyMaterial::dispose()
{
    // This has to run while `material_` is still set, because maps and methods are taken off that
    // material, which other records may go on using.
    Reset();
    // `setShadowType` leaves the base method in place when there is no picked light or surface, so
    // it is released here in either case.
    releaseBaseShadow();
    if (ownCube_) {
        ownCube_->dispose();
        ownCube_.reset();
    }
    TorvaneEngine* e = engine();
    if (auto self = weak_from_this().lock(); self && e) {
        e->RemoveMaterial(self);
        // Only this record's own entry goes; another record may hold the name now.
        auto& byName = e->materialListByName();
        if (auto it = byName.find(name_); it != byName.end() && it->second.get() == this) {
            byName.erase(it);
        }
    }
    // The default and shared texture materials live on with their other users.
    material_.reset();
}

// ---------------------------------------------------------------- class table

const js::ClassTable& MyMaterial::table()
{
    using M = MyMaterial;
    // Built once, on first use, and shared by all records. Repeat, specular, gloss and ambient are
    // read from the material itself, so a script sees the material's own value even where the
    // record has set none; after `dispose` they read as false or 0.
    static const js::ClassTable t =
        js::ClassBuilder<M>("MyMaterial")
            .property(
                "name", [](M& m) { return m.name_; }, &M::setName)
            .property(
                "picture", [](M& m) { return m.picture_; }, &M::setPicture)
            .property(
                "color", [](M& m) { return m.color_; }, &M::setColor)
            .property("alpha", &M::alpha, &M::setAlpha)
            .readOnly("material", [](M& m) { return m.surfaceView(); })
            .method("GetShadowMapMethod",
                    [](M& m, const js::CallArgs& args) { return m.scriptShadowMethod(args.heap()); })
            .property("alphaBlending", &M::alphaBlending, &M::setAlphaBlending)
            .property("alphaThreshold", &M::alphaThreshold, &M::setAlphaThreshold)
            .property("bothSides", &M::bothSides, &M::setBothSides)
            .property("smooth", &M::smooth, &M::setSmooth)
            .writeOnly("mipmap", &M::setMipmap)
            .property("animateUVs", &M::animateUVs, &M::setAnimateUVs)
            .property(
                "repeat", [](M& m) { return m.material_ ? m.material_->repeat() : false; }, &M::setRepeat)
            .property(
                "specular", [](M& m) { return m.material_ ? double(m.material_->specular()) : 0.0; }, &M::setSpecular)
            .property(
                "gloss", [](M& m) { return m.material_ ? double(m.material_->gloss()) : 0.0; }, &M::setGloss)
            .property(
                "ambient", [](M& m) { return m.material_ ? double(m.material_->ambient()) : 0.0; }, &M::setAmbient)
            .property("normalMap", &M::normalMap, &M::setNormalMap)
            .property("specularMap", &M::specularMap, &M::setSpecularMap)
            .field("lightMapSecondaryUV", &M::lightMapSecondaryUV)
            .property("lightMap", &M::lightMap, &M::setLightMap)
            .property("reflectionSkyBox", &M::reflectionSkyBox, &M::setReflectionSkyBox)
            .property("reflectionPicture", &M::reflectionPicture, &M::setReflectionPicture)
            .property("fog", &M::fog, &M::setFog)
            .writeOnly("lightPicker", &M::setLightPicker)
            .writeOnly("shadowType", &M::setShadowType)
            .writeOnly("shadowDistance", &M::setShadowDistance)
            .field("xmlNode", &M::xmlNode)
            .property(
                "guid", [](M& m) { return m.guid_; }, &M::setGuid)
            .field("originalGuid", &M::originalGuid)
            .method("Init", [](M& m) { m.Init(); })
            .method("Reset", [](M& m) { m.Reset(); })
            .method("dispose", [](M& m) { m.dispose(); })
            .method("RemoveLightmap", [](M& m) { m.RemoveLightmap(); })
            .method("RemoveEnvMap", [](M& m) { m.RemoveEnvMap(); })
            .build();
    return t;
}

}  // namespace torvane
