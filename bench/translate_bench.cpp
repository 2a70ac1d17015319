// Translating a project against compiling its program: the translation must stay the cheaper
// step of a restart, so both run here on one generated project of 5,000 nodes.

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <set>
#include <string>
#include <string_view>

#include "engine/IntelliSense.hpp"
#include "platform/js/Heap.hpp"
#include "script/ScriptParser.hpp"
#include "script/TranslatorHost.hpp"

namespace {

using namespace torvane;

// Stands in for the engine with fixed answers, so the translator sees a small known set of types
// and members. `Compiles` is the exception: it really compiles the text, so the translator's test
// compiles count in the measured time.
class BenchHost : public TranslatorHost {
public:
    bool IsObjectType(std::string_view command) const override { return command == "cube" || command == "sphere"; }
    bool TypeHasMember(std::string_view, std::string_view member) const override { return mesh_.contains(member); }
    bool GeometryHasMember(std::string_view, std::string_view member) const override
    {
        return member == "width" || member == "height" || member == "depth";
    }
    bool IsEngineMember(std::string_view name) const override { return name == "math" || name == "camera"; }
    bool Compiles(std::string_view program) override
    {
        try {
            heap_.compile(program, "check");
            return true;
        } catch (const js::ScriptError&) {
            // A `ScriptError` is the answer no; an exception of another type leaves the benchmark.
            return false;
        }
    }

private:
    // `std::less<>` lets `contains` search with the `string_view` it is given, without building a
    // string for each question.
    std::set<std::string, std::less<>> mesh_{"name", "x", "y", "z", "rotationY", "visible", "mass", "Remove"};
    js::Heap heap_;
};

// Levels of 50 objects, each object with an event, a condition, a variable and a small
// expression: ten nodes per object, 5,000 nodes in all.
std::string GenerateProject()
{
    std::string text = "<Plintor id=\"1\" guid=\"P\">";
    int id = 2;
    const auto next = [&id] { return std::to_string(id++); };
    text += "<Var id=\"" + next() + "\" var=\"score\" value=\"0\"/>";
    text += "<Var id=\"" + next() + "\" var=\"speed\" value=\"2\"/>";
    // The count is tested between objects, so the last one is written whole: the object that
    // starts at id 4993 still takes its nine ids and leaves `id` at 5002.
    for (int object = 0; id < 5000; ++object) {
        // Object 0 opens the first level with nothing to close, object 50 closes it and opens
        // `l1`; the last level is closed by the return.
        if (object % 50 == 0)
            text += (object ? "</Level>" : "") + std::string("<Level id=\"") + next() + "\" name=\"l" +
                    std::to_string(object / 50) + "\">";
        const std::string n = std::to_string(object);
        text += "<Cube id=\"" + next() + "\" guid=\"G" + n + "\" name=\"box" + n + "\" x=\"" + n +
                "\" y=\"1.50\" width=\"10\" visible=\"1\" mass=\"2\">";
        text += "<IfMouse id=\"" + next() + "\" eventType=\"Click\">";
        // The remainders vary the numbers but let them repeat. Object 20 writes power 6, a limit
        // of 7 and `x+speed*2`, and the whole project has just nine different `Set` expressions.
        text += "<Impulse id=\"" + next() + "\" y=\"speed%\" power=\"" + std::to_string(object % 7) + "\"/>";
        text += "<Increment id=\"" + next() + "\" var=\"score\" value=\"1\"/></IfMouse>";
        text += "<If id=\"" + next() + "\" var=\"score\" gt=\"" + std::to_string(object % 13) + "\">";
        text += "<Set id=\"" + next() + "\" var=\"x\" value=\"x+speed*" + std::to_string(object % 9) + "\"/>";
        text += "<Else id=\"" + next() + "\"><Remove id=\"" + next() + "\"/></Else></If>";
        text += "<Wait id=\"" + next() + "\" seconds=\"1\"/></Cube>";
    }
    return text + "</Level></Plintor>";
}

// The parsed project and the schema, made once so that neither is timed.
struct Fixture {
    Fixture()
    {
        project.load_string(GenerateProject().c_str());
        schema = IntelliSense::GetSchema();
    }
    // Counts elements, the root included; attributes are not in the number.
    std::size_t Nodes() const { return project.select_nodes("//*").size(); }

    pugi::xml_document project;
    std::unique_ptr<pugi::xml_document> schema;
};

// Built at the first call, which both benchmarks make before their timed loop.
Fixture& Shared()
{
    static Fixture fixture;
    return fixture;
}

void BM_TranslateProject(benchmark::State& state)
{
    Fixture& f = Shared();
    for (auto _ : state) {
        // A fresh translator each time: its remembered expressions would hide the test compiles.
        BenchHost host;
        ScriptParser parser(host, *f.schema);
        benchmark::DoNotOptimize(parser.ParseXML(f.project.document_element()));
    }
    state.counters["nodes"] = static_cast<double>(f.Nodes());
}

// The translation happens once, ahead of the loop. The iterations share one heap, apart from the
// host's, so making a heap is not in the time.
void BM_CompileProgram(benchmark::State& state)
{
    Fixture& f = Shared();
    BenchHost host;
    ScriptParser parser(host, *f.schema);
    const std::string program = parser.ParseXML(f.project.document_element());
    js::Heap heap;
    for (auto _ : state) benchmark::DoNotOptimize(heap.compile(program, "program"));
    state.counters["bytes"] = static_cast<double>(program.size());
}

BENCHMARK(BM_TranslateProject)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompileProgram)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
