// Every attribute row of every object command, written in a project and played in the real
// engine, must reach the object the command makes (or its geometry) and read back there. A row
// that the generated program assigns to the code class instead does nothing in a game.
#include "GeneratedProgramFixture.hpp"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <map>
#include <string>
#include <vector>

#include "engine/IntelliSenseUtils.hpp"
#include "engine/MyKeyboard.hpp"
#include "engine/ScriptGameObject.hpp"
#include "objects3d/MyMesh.hpp"
#include "objects3d/MyModelContainer.hpp"
#include "objects3d/MyVehicle.hpp"
#include "overlay/MyRoundButton.hpp"
#include "scene/MyTerrain.hpp"
#include "platform/js/Conversions.hpp"

namespace torvane::testing {
namespace {

// Rows that stand out of the check, each with its reason. Keep this short: a row belongs here only
// when no object member can answer for it.
const std::map<std::string, std::string> kStandingOut = {
    // The editor shows the name; the program uses it as the object's script name, checked apart.
    {"*.name", "the script name, checked by every row's look-up"},
    // Each time an object initialises (a terrain builds its surface) it takes the shadow distance
    // of the light that lights it: the light's own row carries the value.
    {"*.shadowDistance", "an object takes its light's shadow distance when it initialises"},
};

// Where a row is read back when the member of its own name does not keep the value as given:
// a script expression over the object `m`, or the place the C++ object keeps a write-only one.
struct ReadBack {
    const char* expression = "";
    std::function<std::optional<std::string>(GameObject&)> native;
};

template <class T>
T* As(GameObject& object)
{
    if (auto* script = dynamic_cast<ScriptGameObject*>(&object)) return dynamic_cast<T*>(script->native());
    return dynamic_cast<T*>(&object);
}

std::optional<std::string> Number(double value) { return js::numberToString(value); }

template <class V>
std::optional<std::string> TerrainSize(GameObject& o, V scene3d::TerrainSize::*member)
{
    auto* terrain = As<MyTerrain>(o);
    if (!terrain) return std::nullopt;
    return Number(static_cast<double>(terrain->terrainSize().*member));
}

const std::map<std::string, ReadBack>& ReadBacks()
{
    static const std::map<std::string, ReadBack> table = {
        // A step along the object's own axis: unturned, the position moves by it.
        {"translateX", {"m.x", {}}},
        {"translateY", {"m.y", {}}},
        {"translateZ", {"m.z", {}}},
        // The lights a mesh's material picks: the first is the probe's light.
        {"lightPicker",
         {"",
          [](GameObject& o) -> std::optional<std::string> {
              if (auto* mesh = As<MyMesh>(o)) return mesh->lightPickerNames();
              if (auto* terrain = As<MyTerrain>(o)) return terrain->lightPickerNames();
              return std::nullopt;
          }}},
        {"shadowType",
         {"",
          [](GameObject& o) -> std::optional<std::string> {
              if (auto* mesh = As<MyMesh>(o)) return mesh->shadowType();
              if (auto* terrain = As<MyTerrain>(o)) return terrain->shadowType();
              return std::nullopt;
          }}},
        {"bothSides",
         {"",
          [](GameObject& o) -> std::optional<std::string> {
              auto* mesh = As<MyMesh>(o);
              if (!mesh) return std::nullopt;
              // On the material it wears; a model keeps it for the parts it loads.
              if (mesh->material()) return mesh->material()->bothSides() ? "1" : "0";
              if (mesh->bothSides()) return *mesh->bothSides() ? "1" : "0";
              return std::nullopt;
          }}},
        {"PlayAnimation", {"m.animationName", {}}},
        {"AnimationSpeed",
         {"",
          [](GameObject& o) -> std::optional<std::string> {
              if (auto* mesh = As<MyMesh>(o)) return Number(mesh->animationSpeed);
              return std::nullopt;
          }}},
        {"fileName",
         {"",
          [](GameObject& o) -> std::optional<std::string> {
              if (auto* container = As<MyModelContainer>(o)) return container->fileName();
              return std::nullopt;
          }}},
        {"carBody",
         {"",
          [](GameObject& o) -> std::optional<std::string> {
              auto* vehicle = As<MyVehicle>(o);
              if (!vehicle || !vehicle->carBody) return std::nullopt;
              return Number(*vehicle->carBody);
          }}},
        {"key",
         {"",
          [](GameObject& o) -> std::optional<std::string> {
              auto* button = As<MyRoundButton>(o);
              if (!button) return std::nullopt;
              for (const auto& [name, code] : MyKeyboard::keys())
                  if (code == button->keyCode()) return name;
              return std::nullopt;
          }}},
        {"addItem", {"m.dataProvider[m.dataProvider.length - 1].text", {}}},
        {"castShadowsEnable",
         {"m.castShadowsEnable",
          [](GameObject& o) -> std::optional<std::string> {
              auto* terrain = As<MyTerrain>(o);
              if (!terrain) return std::nullopt;
              return terrain->castShadowsEnable().toBoolean() ? "1" : "0";
          }}},
        // The sizes the terrain builds its geometry from.
        {"terrainWidth", {"", [](GameObject& o) { return TerrainSize(o, &scene3d::TerrainSize::width); }}},
        {"terrainHeight", {"", [](GameObject& o) { return TerrainSize(o, &scene3d::TerrainSize::height); }}},
        {"terrainDepth", {"", [](GameObject& o) { return TerrainSize(o, &scene3d::TerrainSize::depth); }}},
        {"segmentsW", {"", [](GameObject& o) { return TerrainSize(o, &scene3d::TerrainSize::segmentsW); }}},
        {"segmentsH", {"", [](GameObject& o) { return TerrainSize(o, &scene3d::TerrainSize::segmentsH); }}},
    };
    return table;
}

// The terrain's pictures and tiles, which it keeps for its next build.
std::optional<std::string> TerrainPicture(GameObject& o, MyTerrain::Slot slot)
{
    auto* terrain = As<MyTerrain>(o);
    if (!terrain) return std::nullopt;
    return terrain->picture(slot);
}

std::optional<std::string> TerrainTile(GameObject& o, int tile)
{
    auto* terrain = As<MyTerrain>(o);
    if (!terrain) return std::nullopt;
    return Number(terrain->tile(tile));
}

std::optional<std::string> Wheel(GameObject& o, int wheel)
{
    auto* vehicle = As<MyVehicle>(o);
    if (!vehicle || !vehicle->wheelIndex[wheel]) return std::nullopt;
    return Number(*vehicle->wheelIndex[wheel]);
}

// A row whose probe needs another attribute beside it, or a value of its own.
struct Probe {
    const char* value;
    const char* beside;
};
const std::map<std::string, Probe> kProbes = {
    // An index picks one of the list's items: the probe's list has one.
    {"List.selectedIndex", {"0", R"(addItem="probe item")"}},
    // Shadows need the light that casts them.
    {"*.shadowType", {"Hard", R"(lightPicker="probesun")"}},
    // A loaded model: the probe's file.
    {"Model.fileName", {"probe.obj", ""}},
    {"Charictar.fileName", {"probe.obj", ""}},
    {"Vehicle.fileName", {"probe.obj", ""}},
};

const Probe* ProbeOf(const std::string& command, const std::string& attribute)
{
    for (const std::string& key : {command + "." + attribute, "*." + attribute})
        if (const auto found = kProbes.find(key); found != kProbes.end()) return &found->second;
    return nullptr;
}

struct Row {
    std::string command;
    std::string attribute;
    std::string type;
    std::string value;
    std::string object;  // the script name of the object that carries it
    std::string beside;  // other attributes the probe needs
};

std::string Distinctive(pugi::xml_node attribute)
{
    const std::string name = attribute.attribute("name").value();
    const std::string type = attribute.attribute("type").value();
    const std::string fallback = attribute.attribute("default").value();
    static const std::map<std::string, std::string> pickers = {
        {"texture", "probemat"}, {"lightPicker", "probelight"},  {"shadowType", "Hard"},  {"collisionShape", "Box"},
        {"key", "Down"},         {"PlayAnimation", "probewalk"}, {"controllerType", "2"}, {"joyKey", "Up"}};
    if (const auto found = pickers.find(name); found != pickers.end()) return found->second;
    if (type == "picker") return "probe-" + IntelliSenseUtils::ToLower(name.c_str()) + ".png";
    if (type == "boolean") return fallback == "1" || fallback == "true" ? "0" : "1";
    if (type == "number") {
        const pugi::xml_attribute min = attribute.attribute("min");
        const pugi::xml_attribute max = attribute.attribute("max");
        if (min && max) {
            const double value = min.as_double() + (max.as_double() - min.as_double()) * 0.375;
            // Counts are whole numbers.
            return js::numberToString(name.starts_with("segments") ? std::round(value) : value);
        }
        return js::numberToString((min ? min.as_double() : 0.0) + 7);
    }
    return "probe text " + name;
}

std::vector<Row> RowsOf(pugi::xml_node command)
{
    std::vector<Row> rows;
    const std::string commandName = command.attribute("name").value();
    for (pugi::xml_node attribute : command.children("attribute")) {
        const std::string name = attribute.attribute("name").value();
        if (kStandingOut.count("*." + name) || kStandingOut.count(commandName + "." + name)) continue;
        Row row{commandName, name, attribute.attribute("type").value(), Distinctive(attribute), "", ""};
        if (const Probe* probe = ProbeOf(commandName, name)) {
            row.value = probe->value;
            row.beside = probe->beside;
        }
        // Models of every kind load the probe's file.
        const bool loads = command.find_child_by_attribute("attribute", "name", "fileName") &&
                           std::string_view(command.attribute("category").value()) == "Models";
        if (loads && name != "fileName") row.beside += " fileName=\"probe.obj\"";
        row.object = "p" + IntelliSenseUtils::ToLower(commandName.c_str()) + "_" + std::to_string(rows.size());
        rows.push_back(row);
    }
    return rows;
}

// A one-triangle-pair model the probes of loaded models read.
constexpr const char* kProbeModel = R"(v -50 0 -50
v 50 0 -50
v 50 0 50
v -50 0 50
vt 0 0
vt 1 0
vt 1 1
vt 0 1
vn 0 1 0
f 1/1/1 3/3/1 2/2/1
f 1/1/1 4/4/1 3/3/1
)";

class SchemaContract : public GeneratedProgramFixture {
protected:
    void SetUp() override
    {
        GeneratedProgramFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        root_ = std::filesystem::path(::testing::TempDir()) / "schema-contract";
        std::filesystem::create_directories(root_ / "models");
        std::ofstream(root_ / "models" / "probe.obj") << kProbeModel;
        engine->SetAssetRoot(root_);
    }

    std::filesystem::path root_;

    // One project per object command: one object per row, each setting that row alone.
    std::vector<std::string> Check(pugi::xml_node command)
    {
        const std::vector<Row> rows = RowsOf(command);
        std::string project =
            R"(<Material name="probemat"/><PointLight name="probelight"/><DirectionalLight name="probesun"/>)";
        for (const Row& row : rows)
            project += "<" + row.command + " name=\"" + row.object + "\" guid=\"G-" + row.object + "\" " +
                       row.attribute + "=\"" + row.value + "\" " + row.beside + "/>";
        Play(project);
        RunUntilPlaying(3000);
        // The probes' model files arrive over a few turns.
        Advance(200);

        std::vector<std::string> failures;
        for (const Row& row : rows) {
            const std::string where = row.command + "." + row.attribute + "=\"" + row.value + "\": ";
            const std::string m = "main." + row.object;
            if (!Eval("typeof " + m + " == 'object' && " + m + " !== null && " + m + " !== codeBlocksByGuid['G-" +
                      row.object + "'].classObj")
                     .toBoolean()) {
                failures.push_back(where + "no object was made");
                continue;
            }
            const std::string attribute = row.attribute;
            if (Eval("'" + attribute + "' in codeBlocksByGuid['G-" + row.object + "'].classObj").toBoolean()) {
                failures.push_back(where + "lands on the code class");
                continue;
            }
            std::string read = "(function(m){ if ('" + attribute + "' in m) return m['" + attribute +
                               "']; if (m.geometry != null && '" + attribute + "' in m.geometry) return m.geometry['" +
                               attribute + "']; return undefined; })(" + m + ")";
            const std::string expected = row.value;
            std::function<std::optional<std::string>(GameObject&)> native;
            static const std::map<std::string, int> wheels{
                {"frontLeftWheel", 0}, {"frontRightWheel", 1}, {"rearLeftWheel", 2}, {"rearRightWheel", 3}};
            if (const auto wheel = wheels.find(attribute); wheel != wheels.end())
                native = [i = wheel->second](GameObject& o) { return Wheel(o, i); };
            using Slot = MyTerrain::Slot;
            static const std::map<std::string, Slot> pictures{
                {"heightMap", Slot::HeightMap},   {"texturePicture", Slot::Texture}, {"beachPicture", Slot::Beach},
                {"grassPicture", Slot::Grass},    {"rockPicture", Slot::Rock},       {"blendPicture", Slot::Blend},
                {"normalsPicture", Slot::Normals}};
            static const std::map<std::string, int> tiles{
                {"textureTile", 0}, {"beachTile", 1}, {"grassTile", 2}, {"rockTile", 3}};
            if (const auto picture = pictures.find(attribute); picture != pictures.end() && row.command == "Terrain")
                native = [slot = picture->second](GameObject& o) { return TerrainPicture(o, slot); };
            if (const auto tile = tiles.find(attribute); tile != tiles.end())
                native = [i = tile->second](GameObject& o) { return TerrainTile(o, i); };
            if (const auto special = ReadBacks().find(attribute); special != ReadBacks().end()) {
                if (*special->second.expression)
                    read = std::string("(function(m){ try { return ") + special->second.expression +
                           "; } catch (e) { return undefined; } })(" + m + ")";
                native = special->second.native;
            }
            js::Value got;
            if (native) {
                const GameObjectPtr object = engine->GetModelByGuid("G-" + row.object);
                const GameObjectPtr flat = object ? object : engine->scriptBridge().toObject(Eval(m));
                const std::optional<std::string> text = flat ? native(*flat) : std::nullopt;
                if (text) got = js::Value(*text);
            }
            if (got.isUndefined()) got = Eval(read);
            if (got.isUndefined()) {
                failures.push_back(where + "reads back nothing");
                continue;
            }
            bool same = false;
            if (row.type == "boolean")
                same = (got.isString() ? got.toString() == "1" || got.toString() == "true" : got.toBoolean()) ==
                       (expected == "1");
            else if (row.type == "number") {
                const double want = js::toNumber(expected);
                same = std::fabs(got.toNumber() - want) <= 1e-3 * std::max(1.0, std::fabs(want));
            } else
                same = got.toString() == expected;
            if (!same) failures.push_back(where + "reads back " + got.toString());
        }
        return failures;
    }
};

TEST_F(SchemaContract, EveryAttributeRowReachesItsObject)
{
    std::vector<std::string> failures;
    int checked = 0;
    for (pugi::xml_node command : IntelliSense::intelliSense().GetCommandList()) {
        if (!IntelliSenseUtils::IsObjectCommand(command)) continue;
        const std::vector<std::string> found = Check(command);
        failures.insert(failures.end(), found.begin(), found.end());
        checked += static_cast<int>(RowsOf(command).size());
    }
    std::string list;
    for (const std::string& failure : failures) list += "\n  " + failure;
    EXPECT_TRUE(failures.empty()) << failures.size() << " of " << checked << " rows do not reach their object:" << list;
}

}  // namespace
}  // namespace torvane::testing
