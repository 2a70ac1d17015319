/*
 * Translates a project's XML tree into the text of a script program. ParseXML resets the state of
 * a run and writes the prologue; ParseXmlNode then checks a node, opens a guard and dispatches by
 * command name to a handler, which writes lines and recurses into the children. Line keeps the
 * text, the line count and the size of the innermost open function in step. A handler that cannot
 * translate its node throws InvalidNode, and that node's output is rolled back. The line spans
 * recorded on the way later map a compile error to its block.
 */
#include "script/ScriptParser.hpp"

#include <algorithm>
#include <cmath>
#include <strings.h>
#include <unordered_map>

#include "engine/TorvaneEngine.hpp"
#include "engine/Utils.hpp"
#include "platform/codec/Guid.hpp"
#include "platform/js/Conversions.hpp"
#include "script/ScriptLiteral.hpp"

namespace torvane {

namespace {

using L = ScriptLiteral;

// Empty when the node has no id, since pugixml gives an empty value for a missing attribute.
std::string idOf(pugi::xml_node node) { return node.attribute("id").value(); }

// Where a program wants the id as a number: an id that reads as none names no node.
std::string numericId(pugi::xml_node node) { return L::NumberOr(idOf(node), "-1"); }

std::string levelOf(pugi::xml_node node) { return TorvaneEngine::GetLevel(node); }

bool nonEmpty(const std::optional<std::string>& text) { return text && !text->empty(); }

// The parameter's text without resolving it as a value. A caller that quotes the result and keeps
// the default `absent` writes the string 'null', not the script's null.
std::string raw(pugi::xml_node node, std::string_view name, std::string_view absent = "null")
{
    return ScriptValues::GetCommandParam(node, name).value_or(std::string(absent));
}

// The search starts at the parent, so the node itself does not count, and it ends at the document
// node, which is no element.
bool hasAncestor(pugi::xml_node node, std::string_view command)
{
    for (pugi::xml_node at = node.parent(); at && at.type() == pugi::node_element; at = at.parent())
        if (CommandTable::GetCommandName(at) == command) return true;
    return false;
}

// An empty list gives an empty text, which the callers of ParseCondition read as "no condition".
std::string join(const std::vector<std::string>& parts, std::string_view separator)
{
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) out += separator;
        out += parts[i];
    }
    return out;
}

}  // namespace

// Members are built in the order of their declaration, so `commands_` has to be declared ahead of
// `values_`, which is built from it.
ScriptParser::ScriptParser(TranslatorHost& host, const pugi::xml_document& schema)
    : commands_(schema), host_(host), values_(commands_, host)
{}

// Builds the whole program for `root`. The state of an earlier run is cleared first, so one parser
// can translate several times without old lines, spans or numbers showing up in the new program. A
// null root still gives a complete program, whose main.init only sets its parent.
std::string ScriptParser::ParseXML(pugi::xml_node root, bool isFullScript)
{
    root_ = root;
    script_.clear();
    lines_ = 0;
    frames_.clear();
    spans_.clear();
    functions_.clear();
    // No command is open yet. SIZE_MAX lies past the end of the span list, so OpenFunction falls
    // back to `root_` as the owner of main.init.
    currentSpan_ = SIZE_MAX;
    counter_ = 1;
    blockNum_.clear();
    guid_ = codec::Guid::create();
    isFullScript_ = isFullScript;
    values_.BeginTranslation();
    // The translation recurses with the nesting of the document, so the depth is bounded here,
    // before the first ParseXmlNode, and not by the size of the stack.
    if (root && Utils::XmlDepth(root) > Utils::kMaxXmlDepth)
        throw TranslationError("The project nests commands more than " + std::to_string(Utils::kMaxXmlDepth) +
                               " levels deep");

    Line("_scriptLineNumber = -1;");
    Line("engine = TorvaneEngine.GetEngine();");
    Line("engine.camera.autoMaxDistance = true;");
    // The block tables are created only when the engine is not playing. The same test at the end
    // of the program picks the CreationComplete call that hands them over, so the two tests have
    // to agree.
    Line("if (engine.playStatus != PlayStatus.Play) {");
    Line("codeBlocks = new Object();");
    Line("codeBlocks.length = 0;");
    Line("codeBlocksByGuid = new Object();");
    Line("}");
    Line("main = new Object();");
    // Opens the outermost frame. ParseXmlNodeChilds needs an open frame, so the tree can be
    // translated only between this call and CloseFunction.
    OpenFunction("main.init = ", "_parent");
    Line("this.parent = _parent;");
    if (root) ParseXmlNode(root);
    CloseFunction();
    Line("main.init(this);");
    Line("if (engine.playStatus != PlayStatus.Play) {");
    Line("blockNum = new Object();");
    // The counts grow while nodes are translated, so they can be written only after ParseXmlNode
    // has returned.
    for (const auto& [level, count] : blockNum_)
        Line("blockNum[" + L::Quoted(level) + "] = " + std::to_string(count) + ";");
    Line("engine.CreationComplete(this.codeBlocks, blockNum, this.codeBlocksByGuid);");
    Line("} else {");
    Line("engine.CreationComplete();");
    Line("}");
    return script_;
}

// Appends one line and keeps the counters in step with it. Line feeds inside `text` count as well:
// a text of `a`, a line feed and `b` adds 2 to `lines_` and, with the final line feed, 4 bytes to
// the open function's `direct`. Text added to `script_` by another way would shift the lines that
// OwnerOfLine looks up.
void ScriptParser::Line(std::string_view text)
{
    script_ += text;
    script_ += '\n';
    lines_ += 1 + static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    if (!frames_.empty()) frames_.back().direct += text.size() + 1;
}

// Writes the header while the enclosing frame is still the last one, so the header's bytes count
// there and the body's bytes in the new frame. `direct` is therefore the size of a function's own
// code, without the bodies of functions nested in it.
void ScriptParser::OpenFunction(const std::string& head, std::string_view params)
{
    Line(head + "function(" + std::string(params) + "){");
    // The function belongs to the command being translated at this moment.
    const pugi::xml_node owner = currentSpan_ < spans_.size() ? spans_[currentSpan_].node : root_;
    frames_.push_back({std::string(params), 0, functions_.size()});
    // The header is already counted, so `lines_ + 1` is the first line of the body. The last line
    // stays at SIZE_MAX until CloseFunction fills it in.
    functions_.push_back({owner, lines_ + 1, SIZE_MAX});
}

void ScriptParser::CloseFunction()
{
    // The closing brace is not written yet: `lines_ + 1` is its line, and it still belongs to the
    // function.
    functions_[frames_.back().function].lastLine = lines_ + 1;
    // Popped before the brace is written, so that the brace, like the header, counts for the
    // enclosing function.
    frames_.pop_back();
    Line("}");
}

// Shrinks a function's own code by wrapping runs of neighbouring child commands in functions that
// are called on the spot. The segments are byte ranges of `script_`, in order, each starting where
// the one before ends, and the last one ends the script. The wrapper hands on `this` and the
// parameters, so the moved commands still reach them under the same names.
void ScriptParser::SplitIntoChunks(std::size_t frame, std::vector<Segment> segments)
{
    std::size_t total = 0;
    for (const Segment& segment : segments) total += segment.direct;
    if (total <= chunkBytes_ || segments.size() < 2) return;
    const std::size_t before = total;
    const std::string& params = frames_[frame].params;
    // On the chunk's first and last lines, so every command keeps its line in the program.
    const std::string head = ";(function(" + params + "){";
    // For the parameters `args` the tail reads `}).call(this,args);`, and without parameters
    // `}).call(this);`.
    const std::string tail = "}).call(this" + (params.empty() ? std::string() : "," + params) + ");";
    const std::size_t start = segments.front().begin;
    std::string text = script_.substr(start);
    // From here on the offsets count from the start of `text`, not of the script.
    for (Segment& segment : segments) {
        segment.begin -= start;
        segment.end -= start;
    }
    // Each pass wraps the result of the one before. With a limit of 100, no parameters and
    // segments of 60, 50, 40 and 30 bytes, the chunks hold 60, 50 + 40 and 30. Each one costs the
    // outer function only its wrapper, 13 + 14 + 1 = 28 bytes, so the total falls from 180 to 84
    // and the loop ends.
    while (total > chunkBytes_ && segments.size() > 1) {
        std::string out;
        std::vector<Segment> chunks;
        total = 0;
        for (std::size_t i = 0; i < segments.size();) {
            std::size_t j = i, size = 0;
            // `j == i` admits the first segment whatever its size. Without it a segment above the
            // limit would never be taken, and `i` would not advance.
            while (j < segments.size() && (j == i || size + segments[j].direct <= chunkBytes_))
                size += segments[j++].direct;
            const std::size_t begin = out.size();
            out += head;
            // Each segment ends with its line's "\n": the tail goes before the chunk's last one.
            out.append(text, segments[i].begin, segments[j - 1].end - segments[i].begin - 1);
            out += tail;
            out += '\n';
            chunks.push_back({begin, out.size(), head.size() + tail.size() + 1});
            total += chunks.back().direct;
            i = j;
        }
        text = std::move(out);
        segments = std::move(chunks);
    }
    // Replaces everything from the first segment to the end of the script, so nothing may have
    // been written after the last segment. `lines_` needs no change, as the wrappers add no lines.
    script_.resize(start);
    script_ += text;
    // Exchanges the children's share of the size for that of the wrappers. What the function wrote
    // ahead of its children stays counted.
    frames_[frame].direct = frames_[frame].direct - before + total;
}

// Checks a node's attributes against the rules of its table row. A node that fails is left out
// together with its children, without an error. A command the table does not know passes, and
// Dispatch decides what becomes of it.
bool ScriptParser::IsValid(pugi::xml_node node, std::string_view command)
{
    const CommandTable::Command& row = commands_.Get(command);
    if (!row.known) return true;
    for (const CommandTable::Attribute& rule : row.attributes) {
        const pugi::xml_attribute attribute = node.attribute(rule.name.c_str());
        const std::string_view value = attribute.value();
        // A missing attribute reads as empty, so both cases fail here.
        if (rule.required && value.empty()) return false;
        // The name rules apply only to an attribute that is present. The digit test looks past
        // leading blanks, so ` 2nd` is refused just as `2nd` is.
        if (rule.noSpecialChars && attribute) {
            if (!Utils::IsValidVarName(value)) return false;
            const std::string trimmed = L::Trim(value);
            if (!trimmed.empty() && trimmed.front() >= '0' && trimmed.front() <= '9') return false;
        }
        // One non-empty attribute out of the list is enough. This is checked even when the
        // attribute that carries the rule is absent.
        if (!rule.atleast.empty()) {
            bool any = false;
            for (const std::string& name : rule.atleast) any = any || *node.attribute(name.c_str()).value() != '\0';
            if (!any) return false;
        }
    }
    return true;
}

// Translates one node as a unit: it adds its complete guarded code or nothing. An InvalidNode
// thrown for a child is caught in the child's own call, so it costs the child alone and the parent
// goes on. Other exceptions end the translation as a TranslationError.
void ScriptParser::ParseXmlNode(pugi::xml_node node)
{
    const std::string command = GetCommandName(node);
    if (!IsValid(node, command)) return;
    // Together these marks describe the output before the node. Whatever a handler can append to
    // has to be marked here and cut back in the InvalidNode branch.
    const std::size_t mark = script_.size();
    const std::size_t lines = lines_, frames = frames_.size(), spans = spans_.size(), outer = currentSpan_;
    const std::size_t functions = functions_.size();
    const std::size_t direct = frames_.empty() ? 0 : frames_.back().direct;
    // Pushed ahead of the children's spans, which gives the order OwnerOfLine relies on. The last
    // line is known only after the handler has run.
    spans_.push_back({node, lines_ + 1, 0});
    currentSpan_ = spans;
    try {
        Line("try {");
        // A command for which ShowInEditor is false runs only while `engine.running` holds. The
        // test closes after the ready tail, so the registration of a ready block lies inside it
        // too.
        const bool gameOnly = !ShowInEditor(command);
        if (gameOnly) Line("if (engine.running) {");
        const bool ready = IsOnReady(node);
        std::string readyClass;
        if (ready) {
            // Taken once and used for both head and tail: for an unnamed node a second call would
            // draw another number and give another name.
            readyClass = GetClassName(node);
            EmitReadyHead(node, readyClass);
        }
        Dispatch(node, command);
        if (ready) EmitReadyTail(node, readyClass);
        if (gameOnly) Line("}");
        EmitErrorHandler(node);
        // The error handler is written by now, so the span covers the whole guard.
        spans_[spans].lastLine = lines_;
        currentSpan_ = outer;
    } catch (const InvalidNode&) {
        // Text, line count, frames and spans have to go back together, or later line numbers and
        // chunk sizes would be wrong. Functions left open by the handler are dropped with their
        // frames, and only then is the size of the surviving frame restored. Numbers drawn from
        // `counter_` are not returned, which leaves gaps in the numbering.
        script_.resize(mark);
        lines_ = lines;
        frames_.resize(frames);
        if (!frames_.empty()) frames_.back().direct = direct;
        spans_.resize(spans);
        functions_.resize(functions);
        currentSpan_ = outer;
    } catch (const std::exception& error) {
        std::string message = error.what();
        // With a numeric id the node itself is added to the message, so that the failing command
        // can be found in the project.
        if (Utils::IsNumeric(idOf(node))) message += "\r\n" + Utils::RemoveXmlChildsStr(node);
        throw TranslationError(message);
    }
}

// Translates the element children in document order, then splits their code if it has become too
// large for the open function. Must be called with a frame open, since the index of the last frame
// is taken without a check, and nothing may be written between the last child and the split.
void ScriptParser::ParseXmlNodeChilds(pugi::xml_node node)
{
    const std::size_t frame = frames_.size() - 1;
    std::vector<Segment> segments;
    for (pugi::xml_node child : node.children()) {
        if (child.type() != pugi::node_element) continue;
        // A child weighs what it adds to this frame's own code. A command whose code sits mostly
        // in a function of its own weighs little here, however long it is.
        const std::size_t begin = script_.size(), direct = frames_[frame].direct;
        ParseXmlNode(child);
        // A child that was refused or rolled back leaves no text, and an empty segment would break
        // the cut before the last line feed in SplitIntoChunks.
        if (script_.size() > begin) segments.push_back({begin, script_.size(), frames_[frame].direct - direct});
    }
    SplitIntoChunks(frame, std::move(segments));
}

// Finds the command and the function that hold a line of the program, counted from 1. Both texts
// stay empty for a line outside all spans, such as the first line of the prologue. The spans keep
// pugixml handles, so the document given to ParseXML must still be loaded.
ScriptParser::LineOwner ScriptParser::OwnerOfLine(std::size_t line) const
{
    // Both lists are in document order, so a later entry that holds the line lies inside an
    // earlier one: the last that holds it is the innermost.
    const auto innermost = [line](const std::vector<Span>& spans) -> const Span* {
        const Span* found = nullptr;
        for (const Span& span : spans) {
            // First lines never decrease along the list, so no later span can hold the line
            // either.
            if (span.firstLine > line) break;
            if (span.lastLine >= line) found = &span;
        }
        return found;
    };
    LineOwner owner;
    if (const Span* command = innermost(spans_)) owner.command = Utils::RemoveXmlChildsStr(command->node);
    if (const Span* function = innermost(functions_)) owner.block = Utils::RemoveXmlChildsStr(function->node);
    return owner;
}

// Puts the owning block in front of a compiler message that carries a line number. A message
// without the mark, or with a line that belongs to no function, comes back unchanged. Line numbers
// refer to the latest ParseXML, so the message has to stem from that program.
std::string ScriptParser::ExplainCompileError(const std::string& message) const
{
    static const std::string mark = "(line ";
    // The last mark is taken, so the same words quoted earlier in the message do not mislead it.
    const std::size_t at = message.rfind(mark);
    if (at == std::string::npos) return message;
    // The number ends at the first character that is no digit. Without digits the result is 0, a
    // line no span holds.
    const std::size_t line = std::strtoull(message.c_str() + at + mark.size(), nullptr, 10);
    const LineOwner owner = OwnerOfLine(line);
    if (owner.block.empty()) return message;
    std::string text = "the code of block " + owner.block + " does not compile: " + message;
    // When the line lies in the block's own code, command and block are the same text and are
    // named only once.
    if (!owner.command.empty() && owner.command != owner.block) text += ", in " + owner.command;
    return text;
}

// Picks the handler by command name, in the lower-case spelling of the keys. A name without an
// entry is taken for a 3D object, so a new command that is no object needs an entry here, and one
// that should give no code needs ParseNothing.
void ScriptParser::Dispatch(pugi::xml_node node, const std::string& command)
{
    using Handler = void (ScriptParser::*)(pugi::xml_node);
    static const std::unordered_map<std::string_view, Handler> table = {
        {"plintor", &ScriptParser::ParseRoot},
        {"level", &ScriptParser::ParseXmlNodeChilds},
        {"plugin", &ScriptParser::ParseXmlNodeChilds},
        {"else", &ScriptParser::ParseNothing},
        {"elseif", &ScriptParser::ParseNothing},
        {"vertexlist", &ScriptParser::ParseNothing},
        {"animation", &ScriptParser::ParseNothing},
        {"comment", &ScriptParser::ParseNothing},
        {"var", &ScriptParser::ParseAttributes},
        {"set", &ScriptParser::ParseAttributes},
        {"increment", &ScriptParser::ParseAttributes},
        {"array", &ScriptParser::ParseArray},
        {"setarray", &ScriptParser::ParseSetArray},
        {"save", &ScriptParser::ParseSave},
        {"load", &ScriptParser::ParseLoad},
        {"setup", &ScriptParser::ParseEngineCommand},
        {"ads", &ScriptParser::ParseEngineCommand},
        {"video", &ScriptParser::ParseEngineCommand},
        {"setcamera", &ScriptParser::ParseEngineCommand},
        {"filter3d", &ScriptParser::ParseEngineCommand},
        {"setrandom", &ScriptParser::ParseEngineCommand},
        {"movecamera", &ScriptParser::ParseEngineCommand},
        {"cameracontroller", &ScriptParser::ParseCameraController},
        {"setlevel", &ScriptParser::ParseSetLevel},
        {"incrementlevel", &ScriptParser::ParseIncrementLevel},
        {"if", &ScriptParser::ParseIf},
        {"loop", &ScriptParser::ParseLoop},
        {"for", &ScriptParser::ParseFor},
        {"wait", &ScriptParser::ParseWait},
        {"timeout", &ScriptParser::ParseTimeOut},
        {"function", &ScriptParser::ParseFunction},
        {"call", &ScriptParser::ParseCall},
        {"onready", &ScriptParser::ParseOnReady},
        {"restart", &ScriptParser::ParseRestart},
        {"ifkey", &ScriptParser::ParseTest},
        {"ifrayhit", &ScriptParser::ParseTest},
        {"ifcollision", &ScriptParser::ParseTest},
        {"ifmyplayer", &ScriptParser::ParseTest},
        {"ifotherlayer", &ScriptParser::ParseTest},
        {"ifjoypressed", &ScriptParser::ParseTest},
        {"ifbuttonpressed", &ScriptParser::ParseTest},
        {"ifmouse", &ScriptParser::ParseEvent},
        {"onspawn", &ScriptParser::ParseOnEvent},
        {"impulse", &ScriptParser::ParseImpulse},
        {"force", &ScriptParser::ParseImpulse},
        {"addraycast", &ScriptParser::ParseAddRayCast},
        {"rotatetowards", &ScriptParser::ParseRotateTowards},
        {"animate", &ScriptParser::ParseAnimate},
        {"loadanimation", &ScriptParser::ParseLoadAnimation},
        {"remove", &ScriptParser::ParseObjectCall},
        {"stopmotion", &ScriptParser::ParseObjectCall},
        {"removeallrays", &ScriptParser::ParseObjectCall},
        {"resetcollision", &ScriptParser::ParseObjectCall},
        {"pointlight", &ScriptParser::ParseLight},
        {"directionallight", &ScriptParser::ParseLight},
        {"fog", &ScriptParser::ParseLight},
        {"material", &ScriptParser::ParseMaterial},
        {"loadsound", &ScriptParser::ParseLoadSound},
        {"playsound", &ScriptParser::ParsePlaySound},
        {"connect", &ScriptParser::ParseConnect},
        {"disconnect", &ScriptParser::ParseDisconnect},
        {"onconnect", &ScriptParser::ParseMultiplayerHandler},
        {"ondisconnect", &ScriptParser::ParseMultiplayerHandler},
        {"onmessagereceive", &ScriptParser::ParseMultiplayerHandler},
        {"sendmessage", &ScriptParser::ParseSendMessage},
        {"setplayerscore", &ScriptParser::ParseSetPlayerScore},
        {"container", &ScriptParser::Parse2DObject},
        {"joystick", &ScriptParser::Parse2DObject},
        {"roundbutton", &ScriptParser::Parse2DObject},
        {"button", &ScriptParser::Parse2DObject},
        {"label", &ScriptParser::Parse2DObject},
        {"message", &ScriptParser::Parse2DObject},
        {"textinput", &ScriptParser::Parse2DObject},
        {"list", &ScriptParser::Parse2DObject},
        {"rectangle", &ScriptParser::Parse2DObject},
        {"image", &ScriptParser::Parse2DObject},
        {"dialog", &ScriptParser::Parse2DObject},
        {"chat", &ScriptParser::Parse2DObject},
        {"playersscores", &ScriptParser::Parse2DObject},
    };
    const auto found = table.find(command);
    if (found == table.end())
        ParseObject(node, true);
    else
        (this->*found->second)(node);
}

void ScriptParser::ParseNothing(pugi::xml_node)
{
    // Translated by the command that holds it, or no code at all: not even a guard of its own.
    throw InvalidNode{};
}

// A 2D object gets no gizmo and no `parentModel`, and is added to the front layer instead of the
// 3D scene.
void ScriptParser::Parse2DObject(pugi::xml_node node) { ParseObject(node, false); }

// One sequence serves generated names and the numbers of `wait` commands, so no number is given
// out twice in a program. The first one is 1.
std::string ScriptParser::GetCounter() { return std::to_string(counter_++); }

// Gives the name under which a node's script object is stored. The root is `main`, without the
// prefix. An unnamed node gets its command and a number, so a `timeout` that draws 1 becomes
// `timeout1`, and calling again for the same node gives a different name.
std::string ScriptParser::GetClassName(pugi::xml_node node, std::string_view prefix)
{
    if (node == root_) return "main";
    const std::string_view name = node.attribute("name").value();
    const std::string bare = name.empty() ? GetCommandName(node) + GetCounter() : *Utils::FormatVarName(name);
    // The name is pasted into the program unquoted, so one that is no identifier drops the node
    // instead of spoiling the syntax of the whole program.
    if (!L::IsIdentifier(bare)) throw InvalidNode{};
    return std::string(prefix) + bare;
}

// The expression to assign to or call. Without one the command has nothing to act on, so the node
// is dropped.
std::string ScriptParser::Target(pugi::xml_node node, std::string_view name)
{
    auto target = values_.ParseParamAttribute(node, name);
    if (!target) throw InvalidNode{};
    return *target;
}

// A path the callers paste between `this.` and `model`. Empty gives `this.model`; any other result
// has to bring its own final point.
std::string ScriptParser::Position(pugi::xml_node node, std::string_view member)
{
    return values_.GetVarPos(node, member).value_or("");
}

void ScriptParser::CountBlock(const std::string& level) { ++blockNum_[level]; }

// Closes a `try {` that the caller has opened, so the two must stay paired. An error while the
// command runs ends there and the program goes on with the next command. Without `debug` the catch
// is empty and the error is not reported.
void ScriptParser::EmitErrorHandler(pugi::xml_node node)
{
    Line("}");
    Line("catch(error) {");
    if (debug) Line("engine.OnScriptError(error," + L::Quoted(idOf(node)) + ",_scriptLineNumber, true);");
    Line("}");
}

// Starts a block whose code does not run where it stands. The lines written between this call and
// EmitReadyTail become the body of `init`, while the object itself is queued for the engine. Head
// and tail must be given the same name.
void ScriptParser::EmitReadyHead(pugi::xml_node node, const std::string& c)
{
    Line(c + " = new Object();");
    Line(c + ".id = " + L::Quoted(idOf(node)) + ";");
    Line(c + ".level = " + L::Quoted(levelOf(node)) + ";");
    Line(c + ".preInit = function(_parent){");
    Line("this.parent = _parent;");
    Line("}");
    OpenFunction(c + ".init = ", "");
}

// Closes `init` and queues the object under its level, without calling `init`. The entry pairs the
// object with the `this` it was created in.
void ScriptParser::EmitReadyTail(pugi::xml_node node, const std::string& c)
{
    CloseFunction();
    // Runs in place, so the parent is already stored when `init` is called later.
    Line(c + ".preInit(this);");
    Line("if (!(" + c + ".level in codeBlocks)) codeBlocks[" + c + ".level] = new Array();");
    Line("codeBlocks[" + c + ".level].push([" + c + ", this]);");
    // `codeBlocks` is a plain object, not an array: its `length` does not follow the pushes into
    // the level arrays and has to be raised by hand.
    Line("codeBlocks.length++;");
    CountBlock(levelOf(node));
}

// ---------------------------------------------------------------- root and objects

void ScriptParser::ParseRoot(pugi::xml_node node)
{
    // Only the exact text `1` turns the hierarchy on. The setting is written ahead of the
    // children, so it is in force before their code adds an object.
    const bool hierarchy = std::string_view(node.attribute("use2dHierarchy").value()) == "1";
    Line(std::string("engine.use2dHierarchy = ") + (hierarchy ? "true" : "false") + ";");
    ParseXmlNodeChilds(node);
}

// Writes an object whose `init` creates the model, sets its attributes, adds it to the scene and
// then runs the children's code. Defining it does not run it: outside a `for`, and while the
// engine is not playing, it is queued under its level, otherwise `init` is called at once.
void ScriptParser::ParseObject(pugi::xml_node node, bool is3D)
{
    const std::string command = GetCommandName(node);
    // Objects directly in a per-frame loop are not made; a command that is no name cannot be
    // a factory call.
    if (GetCommandName(node.parent()) == "loop" || !L::IsIdentifier(command)) throw InvalidNode{};
    // Taken without a prefix, because the bare name also serves as the model's name and as the
    // member of `main`.
    const std::string x = GetClassName(node, "");
    const std::string c = "this." + x;
    const std::string id = idOf(node);
    const std::string level = levelOf(node);
    const std::string guid = node.attribute("guid").value();
    const std::string mp = std::string_view(node.attribute("multiPlayerInstance").value()) == "1" ? "true" : "false";

    Line(c + " = new Object();");
    Line(c + ".id = " + L::Quoted(id) + ";");
    Line(c + ".level = " + L::Quoted(level) + ";");
    // The direct call further down passes only the parent, so `guid` and `playerGuid` are
    // undefined on that path.
    OpenFunction(c + ".init = ", "_parent, guid, playerGuid");
    Line("this.parent = _parent;");
    Line(guid.empty() ? std::string("originalGuid = null;") : "originalGuid = " + L::Quoted(guid) + ";");
    if (host_.IsObjectType(command)) {
        Line("this.xmlNode = engine.GetNodeById(" + numericId(node) + ");");
        Line("this.model = engine." + command + "();");
        Line("this.model.name = " + L::Quoted(x) + ";");
        Line("this.model.id = (engine.running ? engine.GetObjectId() : " + L::Quoted(id) + ");");
        Line("this.model.xmlNode = this.xmlNode;");
        if (is3D) {
            // Asked in the program itself, since the translator does not know which members a
            // model has.
            Line("if ('EnableGizmo' in this.model)");
            Line("  this.model.EnableGizmo();");
            Line("if ('parentModel' in this.model)");
            Line("  this.model.parentModel = _parent.model;");
        }
        Line("engine.SetObjectGuid(this, guid, originalGuid, " + mp + ");");
        Line("engine.SetObjectPlayerGuid(this, playerGuid);");
        Line("main." + x + " = this.model;");
    }
    ParseCustomVertices(node);

    const CommandTable::Command& row = commands_.Get(command);
    // Goes through the table's attributes, not the node's: one the table does not list is ignored,
    // and the assignments follow the table's order. Each has a `try` of its own, so a failing
    // assignment does not hold up the others.
    for (const CommandTable::Attribute& rule : row.attributes) {
        const pugi::xml_attribute attribute = node.attribute(rule.name.c_str());
        if (!attribute) continue;
        const auto target = values_.ParseParamAttribute(node, rule.name);
        if (!target) continue;
        const std::string value = values_.ParseParamValue(node, rule.name, attribute.value(), row.dynamic, rule.type);
        Line("try{" + *target + "=" + value + ";" + "} catch(error) {}");
    }

    // Comes after the attributes and ahead of the children, so the model is set up when it is
    // added, and added before a child refers to it as `_parent.model`.
    if (is3D)
        Line("engine.Add3DObject(this.model.id ,this.model, _parent.model, this.level);");
    else
        Line("engine.Add2DObject(this.model.id ,this.model, engine.frontLayer1, _parent.model);");
    ParseXmlNodeChilds(node);
    CloseFunction();

    // Written into the test as a constant. Inside a `for`, at any depth, it reads `1==0`, which is
    // false, so the object is initialised at once in each pass instead of being queued.
    const std::string inFor = hasAncestor(node, "for") ? "1" : "0";
    Line("if (engine.playStatus != PlayStatus.Play && " + inFor + "==0) {");
    Line("if (!(" + c + ".level in codeBlocks)) codeBlocks[" + c + ".level] = new Array();");
    Line("codeBlocks[" + c + ".level].push([" + c + ", this]);");
    Line("codeBlocks.length++;");
    Line("codeBlocksByGuid[" + L::Quoted(guid) + "] = {parent: this, classObj: " + c + "};");
    Line("} else {");
    Line(c + ".init(this);");
    Line("}");
    CountBlock(level);
}

// Writes the list of edited vertices, or nothing when there are none. The code has its own guard
// inside `init`, so an error here does not keep the object from getting its attributes and
// children.
void ScriptParser::ParseCustomVertices(pugi::xml_node node)
{
    std::vector<pugi::xml_node> vertices;
    // pugixml compares names by case, so these elements count only in exactly this spelling.
    for (pugi::xml_node list : node.children("VertexList"))
        for (pugi::xml_node vertex : list.children("Vertex")) vertices.push_back(vertex);
    if (vertices.empty()) return;
    Line("try {");
    Line("if (this.model != null && \"customVertexList\" in this.model) {");
    Line("this.customVertexList = new Array();");
    for (pugi::xml_node vertex : vertices) {
        const auto num = L::Number(vertex.attribute("num").value());
        const auto pos = L::Number(vertex.attribute("pos").value());
        // A vertex whose `num` or `pos` reads as no number is left out, while a coordinate that
        // does so only becomes 0.
        if (!num || !pos) continue;
        Line("vertex = new Object();");
        Line("vertex.num = " + *num + ";");
        Line("vertex.pos = " + *pos + ";");
        for (const char* axis : {"x", "y", "z"})
            Line(std::string("vertex.") + axis + " = " + L::NumberOr(vertex.attribute(axis).value(), "0") + ";");
        Line("this.customVertexList.push(vertex);");
    }
    // Handed over once the list is complete, so the update works on all vertices together.
    Line("this.model.customVertexList = this.customVertexList;");
    Line("this.model.UpdateCustomVertexList();");
    Line("}");
    EmitErrorHandler(node);
}

// ---------------------------------------------------------------- variables and data

void ScriptParser::ParseAttributes(pugi::xml_node node)
{
    // Serves `var`, `set` and `increment`, which differ in the operator. A node with a `var`
    // attribute assigns that one variable and stops there; without it, the attributes listed in
    // the table are assigned one by one.
    const std::string assign = GetCommandName(node) == "increment" ? "+=" : "=";
    // A parameter of the same name in `this.args` wins over the written value, so the caller of a
    // script function can replace a value set in its body.
    if (const auto var = ScriptValues::GetCommandParam(node, "var")) {
        const std::string target = Target(node, *var);
        const std::string name = L::DoubleQuoted(*var);
        const std::string value = values_.ParseParamValue(node, *var, raw(node, "value", ""));
        // A function called without parameters has null `args`: `in` on it would throw.
        Line("if (\"args\" in this && this.args instanceof Object && " + name + " in this.args) " + target + assign +
             "this.args[" + name + "];");
        Line("else");
        Line(target + assign + value + ";");
        return;
    }
    const CommandTable::Command& row = commands_.Get(GetCommandName(node));
    // As in ParseObject, each assignment is guarded by itself and attributes outside the table are
    // ignored.
    for (const CommandTable::Attribute& rule : row.attributes) {
        const pugi::xml_attribute attribute = node.attribute(rule.name.c_str());
        if (!attribute) continue;
        const auto target = values_.ParseParamAttribute(node, rule.name);
        if (!target) continue;
        const std::string value = values_.ParseParamValue(node, rule.name, attribute.value(), row.dynamic, rule.type);
        Line("try{" + *target + assign + value + ";" + "} catch(error) {}");
    }
}

// The variable gets a new empty array each time the code runs, before the children's code, so
// earlier contents are dropped.
void ScriptParser::ParseArray(pugi::xml_node node)
{
    const auto name = ScriptValues::GetCommandParam(node, "name");
    if (!nonEmpty(name)) throw InvalidNode{};
    Line(Target(node, *name) + "=[];");
    ParseXmlNodeChilds(node);
}

// Writes one element and grows the array first. With `posX` 3 and a variable that is null, the
// program creates the array, raises its length to int(3)+1 = 4 and then sets index 3. With `posY`
// the row found there is created and grown in the same way. The position's expression is pasted
// several times, so the program evaluates it more than once.
void ScriptParser::ParseSetArray(pugi::xml_node node)
{
    const auto name = ScriptValues::GetCommandParam(node, "name");
    if (!nonEmpty(name) || !nonEmpty(ScriptValues::GetCommandParam(node, "posX")) ||
        !nonEmpty(ScriptValues::GetCommandParam(node, "value")))
        throw InvalidNode{};
    const std::string a = Target(node, *name);
    const std::string x = values_.Value(node, "posX");
    const std::string w = values_.Value(node, "value");
    Line("if (" + a + " == null) " + a + "=[];");
    Line("if (" + a + ".length < int(" + x + ")+1) " + a + ".length = int(" + x + ")+1;");
    // Without a second position the array is flat and the value goes straight into it.
    if (!nonEmpty(ScriptValues::GetCommandParam(node, "posY"))) {
        Line(a + "[" + x + "]=" + w + ";");
        return;
    }
    const std::string y = values_.Value(node, "posY");
    const std::string row = a + "[" + x + "]";
    Line("if (" + row + " == null) " + row + "=[];");
    Line("if (" + row + ".length < int(" + y + ")+1) " + row + ".length = int(" + y + ")+1;");
    Line(row + "[" + y + "]=" + w + ";");
}

// A `save` that lacks one of its three parameters is dropped as a whole, so the engine is never
// asked to store an incomplete entry.
void ScriptParser::ParseSave(pugi::xml_node node)
{
    for (const char* name : {"file", "fileKey", "value"})
        if (!nonEmpty(ScriptValues::GetCommandParam(node, name))) throw InvalidNode{};
    Line("engine.SaveValue(" + values_.Value(node, "file") + ", " + values_.Value(node, "fileKey") + "," +
         values_.Value(node, "value") + ");");
}

// Dropped when a parameter is missing, like `save`, so the target keeps its value instead of
// receiving the result of an incomplete lookup.
void ScriptParser::ParseLoad(pugi::xml_node node)
{
    const auto target = ScriptValues::GetCommandParam(node, "target");
    if (!nonEmpty(target) || !nonEmpty(ScriptValues::GetCommandParam(node, "file")) ||
        !nonEmpty(ScriptValues::GetCommandParam(node, "fileKey")))
        throw InvalidNode{};
    Line(Target(node, *target) + "=engine.LoadValue(" + values_.Value(node, "file") + ", " +
         values_.Value(node, "fileKey") + ");");
}

// ---------------------------------------------------------------- settings and levels

void ScriptParser::ParseEngineCommand(pugi::xml_node node)
{
    // These commands differ only in the engine object that receives their attributes. A prefix
    // includes its final point. `at` throws for an unknown name and would end the translation, so
    // a command that Dispatch sends here needs an entry in this table too.
    static const std::unordered_map<std::string_view, std::string_view> prefixes = {
        {"setup", "engine.setup."},
        {"ads", "engine.ads."},
        {"video", "engine.videoplayer."},
        {"setcamera", "engine.camera."},
        {"filter3d", "engine.myFilter3D."},
        {"setrandom", "engine.random."},
        {"movecamera", "engine.camera.cameraController."}};
    const std::string command = GetCommandName(node);
    EmitSettings(node, command, prefixes.at(command), GameOnly::Yes);
}

// Writes one assignment for each attribute that the table lists and the node has. The assignments
// share the guard of the command, so when one fails at run time the ones after it are not reached.
void ScriptParser::EmitSettings(pugi::xml_node node, std::string_view command, std::string_view prefix,
                                GameOnly gameOnly)
{
    if (gameOnly == GameOnly::Yes) Line("if (engine.running) {");
    for (const CommandTable::Attribute& rule : commands_.Get(command).attributes) {
        const pugi::xml_attribute attribute = node.attribute(rule.name.c_str());
        // The name becomes a member name in the program, so it must be an identifier.
        if (!attribute || !L::IsIdentifier(rule.name)) continue;
        Line(std::string(prefix) + rule.name + "=" + values_.ParseParamValue(node, rule.name, attribute.value()) + ";");
    }
    if (gameOnly == GameOnly::Yes) Line("}");
}

// Uses the mesh that the controller already has as this object's model, instead of creating one.
// The settings are written first and without the test for a running game. `init` is called at once
// and not queued, and the children's code inside it finds the mesh as the model of its parent.
void ScriptParser::ParseCameraController(pugi::xml_node node)
{
    const std::string x = GetClassName(node, "");
    const std::string c = "this." + x;
    const std::string id = idOf(node);
    EmitSettings(node, "cameracontroller", "engine.camera.cameraController.", GameOnly::No);
    Line(c + " = new Object();");
    Line(c + ".id = " + L::Quoted(id) + ";");
    Line(c + ".level = " + L::Quoted(levelOf(node)) + ";");
    OpenFunction(c + ".init = ", "_parent");
    Line("this.parent = _parent;");
    Line("this.xmlNode = engine.GetNodeById(" + numericId(node) + ");");
    Line("this.model = engine.camera.cameraController.charictarMesh;");
    Line("this.model.name = " + L::Quoted(x) + ";");
    Line("this.model.id = (engine.running ? engine.GetObjectId() : " + L::Quoted(id) + ");");
    Line("this.model.xmlNode = this.xmlNode;");
    Line("engine.Add3DObject(this.model.id ,this.model, _parent.model, this.level);");
    Line("main." + x + " = this.model;");
    ParseXmlNodeChilds(node);
    CloseFunction();
    Line(c + ".init(this);");
}

void ScriptParser::ParseSetLevel(pugi::xml_node node)
{
    // Checked before anything is written: without a name there is no level to switch to.
    if (!nonEmpty(ScriptValues::GetCommandParam(node, "name"))) throw InvalidNode{};
    Line("if (engine.running) engine.SetLevel(" + values_.Value(node, "name") + ");");
}

void ScriptParser::ParseIncrementLevel(pugi::xml_node) { Line("engine.IncrementLevel();"); }

// ---------------------------------------------------------------- flow

std::string ScriptParser::ParseCondition(pugi::xml_node node, std::string_view left)
{
    // Joins the node's comparisons with `||` in the order of its attributes: for a left side L,
    // gt="5" with ls="1" gives `L > 5 || L < 1`. A missing left side is compared as `null`.
    // Without comparisons the text is empty, and the caller decides: `if` is dropped, `elseif`
    // skipped, and `loop` runs without an end condition.
    static const std::pair<std::string_view, std::string_view> comparisons[] = {
        {"ls", " < "}, {"le", " <= "}, {"gt", " > "}, {"ge", " >= "}, {"eq", " == "}, {"ne", " != "}};
    const pugi::xml_attribute leftAttribute = node.attribute(std::string(left).c_str());
    const std::string leftValue =
        leftAttribute ? values_.ParseParamValue(node, left, leftAttribute.value()) : std::string("null");
    std::vector<std::string> parts;
    for (pugi::xml_attribute attribute : node.attributes()) {
        const std::string_view name = attribute.name();
        for (const auto& [key, op] : comparisons)
            if (name == key)
                parts.push_back(leftValue + std::string(op) + values_.ParseParamValue(node, name, attribute.value()));
    }
    return join(parts, " || ");
}

void ScriptParser::ParseIf(pugi::xml_node node)
{
    const std::string condition = ParseCondition(node, "var");
    if (condition.empty()) throw InvalidNode{};
    Line("if (" + condition + ") {");
    ParseXmlNodeChilds(node);
    Line("}");
    // Must come straight after the closing brace, as an `else` has to follow its `if` with nothing
    // in between.
    ParseIfElse(node);
}

// Writes the `elseif` and `else` children. ParseXmlNodeChilds meets them too, but there
// ParseNothing drops them. Only a branch's children go through ParseXmlNodeChilds: the guard that
// ParseXmlNode puts around a node would separate the `else` from its `if`. The `elseif` branches
// come first wherever they stand, since none may follow the `else`.
void ScriptParser::ParseIfElse(pugi::xml_node node)
{
    for (pugi::xml_node branch : node.children()) {
        if (branch.type() != pugi::node_element || GetCommandName(branch) != "elseif") continue;
        const std::string condition = ParseCondition(branch, "var");
        // A branch without a comparison is left out with its children, while the rest of the chain
        // stays.
        if (condition.empty()) continue;
        Line("  else if (" + condition + ") {");
        ParseXmlNodeChilds(branch);
        Line("}");
    }
    // A second `else` would end the program's syntax, not only its own branch.
    for (pugi::xml_node branch : node.children()) {
        if (branch.type() != pugi::node_element || GetCommandName(branch) != "else") continue;
        Line("else {");
        ParseXmlNodeChilds(branch);
        Line("}");
        break;
    }
}

// Each command here has a fixed test, so the cases only build the head, and body and branches are
// written the same way for all. A case that needs a lookup writes it as a line of its own ahead of
// the head.
void ScriptParser::ParseTest(pugi::xml_node node)
{
    const std::string command = GetCommandName(node);
    std::string head;
    if (command == "ifkey") {
        head = "if (engine.key(" + L::Quoted(raw(node, "key", "")) + ")) {";
    } else if (command == "ifrayhit" || command == "ifcollision") {
        // With an empty position the path is `this.model.`, the model of the enclosing object. The
        // object's name is optional: without it `ifrayhit` accepts whatever was hit, and
        // `ifcollision` passes null.
        const std::string model = "this." + Position(node, "x") + "model.";
        const auto name = ScriptValues::GetCommandParam(node, "name");
        if (command == "ifrayhit")
            head = nonEmpty(name) ? "if (" + model + "rayHitObject == " + L::Quoted(*name) + ") {"
                                  : "if (" + model + "rayHitObject != null) {";
        else
            head = "if (" + model + "IsCollideObject(" + (nonEmpty(name) ? L::Quoted(*name) : "null") + ") == true) {";
    } else if (command == "ifmyplayer" || command == "ifotherlayer") {
        const std::string test = command == "ifmyplayer" ? "isMyPlayer" : "isOtherPlayer";
        head = "if (engine.multiplayer." + test + "(this." + Position(node, "multiPlayerInstance") + "model)) {";
    } else if (command == "ifjoypressed") {
        const auto name = ScriptValues::GetCommandParam(node, "joyName");
        const auto key = ScriptValues::GetCommandParam(node, "joyKey");
        // The key is pasted as a member name and must be an identifier, whereas the joystick's
        // name is quoted and may hold other characters.
        if (!nonEmpty(name) || !nonEmpty(key) || !L::IsIdentifier(*key)) throw InvalidNode{};
        // The name is looked up in lower case, so the spelling in the project does not matter
        // here. The null test in the head covers a lookup that finds nothing.
        Line("joy = engine.Get2DObjectByName(" + L::Quoted(IntelliSenseUtils::ToLower(*name)) +
             ", engine.frontLayer1);");
        head = "if (joy != null && joy." + *key + ") {";
    } else {  // ifbuttonpressed
        // This branch takes whatever the cases above did not, so a further command sent to this
        // handler needs its own case before it.
        const auto name = ScriptValues::GetCommandParam(node, "buttonName");
        if (!nonEmpty(name)) throw InvalidNode{};
        Line("obj = engine.Get2DObjectByName(" + L::Quoted(IntelliSenseUtils::ToLower(*name)) +
             ", engine.frontLayer1);");
        head = "if (obj != null && obj.Pressed) {";
    }
    Line(head);
    ParseXmlNodeChilds(node);
    Line("}");
    ParseIfElse(node);
}

// Turns the children into the body of an event called on each frame. The `until` comparison is
// tested first in each call: once it holds, the listener is removed and the body is not run again.
// Without a comparison the listener stays.
void ScriptParser::ParseLoop(pugi::xml_node node)
{
    const std::string condition = ParseCondition(node, "until");
    const std::string c = GetClassName(node);
    Line(c + " = new Object();");
    Line(c + ".init = function(_parent){");
    Line("this.parent = _parent;");
    Line("engine.AddEventListener(\"enterFrame\",this);");
    Line("}");
    OpenFunction(c + ".event = ", "");
    if (!condition.empty()) {
        Line("if (" + condition + ") {");
        Line("engine.RemoveEventListener(this.event);");
        Line("engine.debug(this);");
        Line("} else {");
    }
    ParseXmlNodeChilds(node);
    // Closes the `else` branch, which was opened only for a loop with a condition.
    if (!condition.empty()) Line("}");
    CloseFunction();
    Line(c + ".init(this);");
}

// Writes a counting loop that leaves out its end value: from 0 to 3 with step 1 it passes 0, 1 and
// 2, and from 3 to 0 with step -1 it passes 3, 2 and 1. The counter is a member of `this` and may
// be a dotted name.
void ScriptParser::ParseFor(pugi::xml_node node)
{
    const auto var = ScriptValues::GetCommandParam(node, "var");
    // Read during translation, because its sign decides between `<` with `+=` and `>` with `-=`.
    // `from` and `to` may be expressions, but the step has to be a number.
    const double step = js::toNumber(ScriptValues::GetParamDefault(node, "step", "1"));
    // A step of 0 would never end.
    if (!var || !L::IsDottedName(*var) || step == 0) throw InvalidNode{};
    const std::string v = "this." + *var;
    const std::string from = values_.Value(node, "from");
    const std::string to = values_.Value(node, "to");
    if (step > 0)
        Line("for (" + v + "=" + from + ";" + v + "<" + to + ";" + v + "+=" + js::numberToString(step) + ") {");
    else
        Line("for (" + v + "=" + from + ";" + v + ">" + to + ";" + v + "-=" + js::numberToString(std::fabs(step)) +
             ") {");
    ParseXmlNodeChilds(node);
    Line("}");
}

// Gives the duration as script text: a plain number in its shortest form, so `0.50` becomes `0.5`,
// or an expression in parentheses. The callers fetch it before writing a line.
std::string ScriptParser::Seconds(pugi::xml_node node)
{
    const std::string text = L::Trim(raw(node, "seconds", ""));
    if (const auto number = L::Number(text)) return *number;
    // An expression as written (`1/2`, a variable): its names resolve like any value and `/`
    // divides. A text that reads as no number costs only its own command.
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (;;) {
        // Each operand is cut out and resolved on its own, then the operands are joined with `/`
        // again.
        const std::size_t slash = text.find('/', from);
        const std::string part =
            L::Trim(text.substr(from, slash == std::string::npos ? std::string::npos : slash - from));
        const std::string value = part.empty() ? "" : values_.ParseParamValue(node, "seconds", part);
        // A quoted operand is plain text and gives no duration. An empty one, such as the end of
        // `1/`, would leave the expression unfinished.
        if (value.empty() || value == "null" || value.front() == '\'' || value.front() == '"') throw InvalidNode{};
        parts.push_back(value);
        if (slash == std::string::npos) break;
        from = slash + 1;
    }
    const std::string expression = values_.CheckValue(join(parts, "/"));
    if (expression == "null") throw InvalidNode{};
    // The parentheses keep the expression together wherever the caller pastes it.
    return "(" + expression + ")";
}

// The children run whenever EverySeconds answers true for this command, and the commands after it
// are not held up. The number from GetCounter tells this `wait` apart from the others in the
// program.
void ScriptParser::ParseWait(pugi::xml_node node)
{
    const std::string seconds = Seconds(node);
    Line("if (engine.running && engine.EverySeconds(" + seconds + "," + GetCounter() + ")) {");
    ParseXmlNodeChilds(node);
    Line("}");
}

// Hands an object to the engine's timer. The children sit in its `event` function and do not run
// in place, so the commands after this one run without waiting for them.
void ScriptParser::ParseTimeOut(pugi::xml_node node)
{
    const std::string seconds = Seconds(node);
    const std::string c = "this." + GetClassName(node, "");
    Line(c + " = new Object();");
    Line(c + ".init = function(_parent){");
    Line("this.parent = _parent;");
    Line("engine.SetTimeOut(this, " + seconds + ");");
    Line("}");
    OpenFunction(c + ".event = ", "");
    ParseXmlNodeChilds(node);
    CloseFunction();
    Line(c + ".init(this);");
}

// Registers an object under the function's name and puts the children in its `event`. The
// arguments are stored on the object before the body runs, where the code written by
// ParseAttributes looks for them as `this.args`.
void ScriptParser::ParseFunction(pugi::xml_node node)
{
    const std::string f = GetClassName(node, "");
    const std::string c = GetClassName(node);
    Line(c + " = new Object();");
    Line(c + ".init = function(_parent){");
    Line("this.parent = _parent;");
    Line("engine.AddFunc(" + L::DoubleQuoted(f) + ",this);");
    Line("}");
    OpenFunction(c + ".event = ", "args");
    Line("this.args = args;");
    ParseXmlNodeChilds(node);
    CloseFunction();
    Line(c + ".setParent = function(_parent){");
    Line("this.parent = _parent;");
    Line("}");
    Line(c + ".init(this);");
}

// Passes the node's other attributes as parameters, including such ones as an id. The names are
// kept as written, and script keys are compared by case, so a variable in the function body
// receives the value only under the same spelling.
void ScriptParser::ParseCall(pugi::xml_node node)
{
    const auto name = ScriptValues::GetCommandParam(node, "funcName");
    if (!nonEmpty(name)) throw InvalidNode{};
    Line("params = new Object();");
    for (pugi::xml_attribute attribute : node.attributes()) {
        // `funcName` is recognised in any case, so it is not passed as a parameter of the function
        // it names.
        if (strcasecmp(attribute.name(), "funcName") == 0) continue;
        Line("params[" + L::DoubleQuoted(attribute.name()) +
             "] = " + values_.ParseParamValue(node, attribute.name(), attribute.value()) + ";");
    }
    Line("engine.CallFunc(" + L::DoubleQuoted(*name) + ", params);");
}

// Makes a ready block by itself, with the same head and tail that ParseXmlNode writes around other
// commands. The children's code is queued under the node's level and not run in place.
void ScriptParser::ParseOnReady(pugi::xml_node node)
{
    const std::string c = GetClassName(node);
    EmitReadyHead(node, c);
    ParseXmlNodeChilds(node);
    EmitReadyTail(node, c);
}

void ScriptParser::ParseRestart(pugi::xml_node) { Line("try{engine.RestartGame();} catch(error) {}"); }

void ScriptParser::ParseEvent(pugi::xml_node node) { EmitEvent(node, Spawn::No); }

void ScriptParser::ParseOnEvent(pugi::xml_node node) { EmitEvent(node, Spawn::Yes); }

// Ties the children's code to an event of the parent's model. Refused below a `loop` at any depth,
// where the code would register a new object on each frame; ParseObject looks only at the direct
// parent.
void ScriptParser::EmitEvent(pugi::xml_node node, Spawn spawn)
{
    if (hasAncestor(node, "loop")) throw InvalidNode{};
    const std::string c = GetClassName(node);
    Line(c + " = new Object();");
    Line(c + ".init = function(_parent){");
    Line("this.parent = _parent;");
    // `onSpawnClass` holds a single object, so a second spawn handler for the same model replaces
    // the first. Other events are registered through AddEventListener.
    if (spawn == Spawn::Yes)
        Line("this.parent.model.onSpawnClass = this;");
    else
        Line("this.parent.model.AddEventListener(" + L::DoubleQuoted(raw(node, "eventType", "")) + ",this);");
    Line("}");
    OpenFunction(c + ".event = ", "");
    ParseXmlNodeChilds(node);
    CloseFunction();
    Line(c + ".init(this);");
}

// ---------------------------------------------------------------- actions on the enclosing object

void ScriptParser::ParseImpulse(pugi::xml_node node)
{
    // Builds the positional arguments for both commands: x, y, z, the three local axes, power, the
    // local flag and the target object. Missing axes count as 0 and a missing power as 1.
    const std::string method = GetCommandName(node) == "force" ? "ApplyCenteralForce" : "ApplyCenteralImpulse";
    std::vector<std::string> values;
    for (const char* name : {"x", "y", "z", "localX", "localY", "localZ"})
        values.push_back(values_.ParseCommandParam(node, name).value_or("0"));
    values.push_back(values_.ParseCommandParam(node, "power").value_or("1"));
    // The flag is 1 only when x, y and z are all absent or empty. With `localY` alone it is 1; as
    // soon as `x` is given too it is 0, although the local value is still passed.
    const bool local = !nonEmpty(ScriptValues::GetCommandParam(node, "x")) &&
                       !nonEmpty(ScriptValues::GetCommandParam(node, "y")) &&
                       !nonEmpty(ScriptValues::GetCommandParam(node, "z"));
    values.push_back(local ? "1" : "0");
    values.push_back(values_.Value(node, "targetObject"));
    Line("this." + Position(node, "x") + "model." + method + "(" + join(values, ",") + ");");
}

void ScriptParser::ParseAddRayCast(pugi::xml_node node)
{
    // The start of the ray falls back to 0 on each axis, while the end has no default here.
    std::vector<std::string> values;
    for (const char* name : {"fromx", "fromy", "fromz"})
        values.push_back(values_.ParseCommandParam(node, name).value_or("0"));
    for (const char* name : {"tox", "toy", "toz"}) values.push_back(values_.Value(node, name));
    Line("this." + Position(node, "x") + "model.AddRayCast(" + join(values, ",") + ");");
}

void ScriptParser::ParseRotateTowards(pugi::xml_node node)
{
    const std::string model = "this." + Position(node, "localRotationX") + "model";
    // The target is passed by name, as text. When it is missing, the call receives the string
    // "null".
    std::vector<std::string> values{L::DoubleQuoted(raw(node, "targetObject"))};
    // These values are read as numbers during translation, so a variable or an expression falls
    // back to the default.
    for (const char* name : {"rotationX", "rotationY", "rotationZ"})
        values.push_back(L::NumberOr(ScriptValues::GetParamDefault(node, name, "0"), "0"));
    const char* angles[] = {"xAngle", "yAngle", "zAngle"};
    bool anyAngle = false;
    for (const char* name : angles) anyAngle = anyAngle || nonEmpty(ScriptValues::GetCommandParam(node, name));
    // With none of the angles given, all three are 1. Once one is given, the others default to 0:
    // `yAngle` 1 alone yields 0, 1, 0, and no angle yields 1, 1, 1.
    for (const char* name : angles)
        values.push_back(anyAngle ? L::NumberOr(ScriptValues::GetParamDefault(node, name, "0"), "0") : "1");
    values.push_back(L::NumberOr(ScriptValues::GetParamDefault(node, "step", "1"), "1"));
    Line("if ('RotateTowards' in " + model + ") " + model + ".RotateTowards(" + join(values, ",") + ");");
}

// Starts an animation of one property and puts the children in `onComplete`, on the object that is
// passed to PlayAnimation. Nothing is written until all parameters have been checked.
void ScriptParser::ParseAnimate(pugi::xml_node node)
{
    const auto property = ScriptValues::GetCommandParam(node, "property");
    if (!nonEmpty(property)) throw InvalidNode{};
    const std::string target = Target(node, *property);
    // PlayAnimation takes the object and the member's name apart, so the target is cut at its last
    // point: `this.model.x` becomes `this.model` and `x`. A target without a point is a member of
    // `this`.
    const std::size_t point = target.rfind('.');
    const std::string object = point == std::string::npos ? "this" : target.substr(0, point);
    const std::string member = point == std::string::npos ? target : target.substr(point + 1);
    std::string end = values_.ParseCommandParam(node, "endValue").value_or("");
    const auto seconds = L::Number(ScriptValues::GetParamDefault(node, "seconds", "1"));
    const auto repeatCount = L::Number(ScriptValues::GetParamDefault(node, "repeatCount", "1"));
    // The end value has to be a number once it is resolved, so an animation towards a variable is
    // dropped.
    if (object.empty() || !L::IsIdentifier(member) || !Utils::IsNumeric(end) || !seconds || !repeatCount)
        throw InvalidNode{};
    // For an increment of 5 the end reads `this.model.x+5`. The program computes it when the
    // animation starts, so it counts from the value the property has then. This must come after
    // the numeric check, which the sum would fail.
    if (ScriptValues::GetParamDefault(node, "increment", "0") == "1") end = object + "." + member + "+" + end;
    const std::string transition = ScriptValues::GetParamDefault(node, "transition", "linear");
    const std::string goBack = L::NumberOr(ScriptValues::GetParamDefault(node, "goBack", "0"), "0");
    const std::string c = GetClassName(node);
    Line(c + " = new Object();");
    Line(c + ".init = function(_parent){");
    Line("this.parent = _parent;");
    // The `if` has no braces and governs just the line after it, so no line may be put between the
    // two.
    Line("if ('PlayAnimation' in engine) ");
    Line("engine.PlayAnimation(" + object + ", " + L::Quoted(member) + ", " + end + ", " + L::Quoted(transition) +
         ", " + *seconds + ", " + *repeatCount + ", this, " + goBack + ");");
    Line("}");
    OpenFunction(c + ".onComplete = ", "");
    ParseXmlNodeChilds(node);
    CloseFunction();
    Line(c + ".init(this);");
}

void ScriptParser::ParseLoadAnimation(pugi::xml_node node)
{
    const auto fileName = ScriptValues::GetCommandParam(node, "fileName");
    if (!nonEmpty(fileName)) throw InvalidNode{};
    Line("engine.LoadModelAnimation(" + L::Quoted(*fileName) + "," + L::Quoted(raw(node, "name")) + ",this." +
         Position(node, "isModel") + "model.OnLoadAnimationComplete);");
}

void ScriptParser::ParseObjectCall(pugi::xml_node node)
{
    // The method is resolved through Target like an attribute, which supplies the path to the
    // object, and the node is dropped when there is none. `at` throws for a command without an
    // entry, so Dispatch and this table have to list the same commands.
    static const std::unordered_map<std::string_view, std::string_view> operations = {
        {"remove", "Remove"},
        {"stopmotion", "StopMotion"},
        {"removeallrays", "RemoveAllRays"},
        {"resetcollision", "ResetCollision"}};
    Line("try{" + Target(node, operations.at(GetCommandName(node))) + "();" + "} catch(error) {}");
}

// ---------------------------------------------------------------- scene records

void ScriptParser::ParseLight(pugi::xml_node node)
{
    // Creates a light or fog record directly where the command stands: there is no `init`, and
    // children are not translated. The script variables `light` and `fog` are reused by each
    // further command, so the record stays reachable by name through `main`.
    const std::string command = GetCommandName(node);
    std::string name = ScriptValues::GetParamDefault(node, "name", "");
    // An unnamed record gets a numbered name, for instance `light3` when the counter gives 3.
    if (name.empty()) name = (command == "fog" ? "fog" : "light") + GetCounter();
    if (!L::IsIdentifier(name)) throw InvalidNode{};
    const std::string record = command == "fog" ? "fog" : "light";
    const std::string adder = command == "fog"          ? "AddFog"
                              : command == "pointlight" ? "AddPointLight"
                                                        : "AddDirectionalLight";
    Line(record + " = engine." + adder + "(" + L::Quoted(name) + "," + numericId(node) + ");");
    Line("main." + name + " = " + record + ";");
    for (const CommandTable::Attribute& rule : commands_.Get(command).attributes) {
        const pugi::xml_attribute attribute = node.attribute(rule.name.c_str());
        // The name was already passed when the record was created, so it is not assigned again.
        if (!attribute || rule.name == "name" || !L::IsIdentifier(rule.name)) continue;
        Line(record + "." + rule.name + "=" + values_.ParseParamValue(node, rule.name, attribute.value()) + ";");
    }
}

// Works like ParseLight, but the engine finds the material by the node's id and not by its name.
// The name serves for `main`, so it must be an identifier, and an unnamed material gets a number.
void ScriptParser::ParseMaterial(pugi::xml_node node)
{
    std::string name = ScriptValues::GetParamDefault(node, "name", "");
    if (name.empty()) name = "texture" + GetCounter();
    if (!L::IsIdentifier(name)) throw InvalidNode{};
    Line("xmlNode = engine.GetNodeById(" + numericId(node) + ");");
    Line("material = engine.AddMaterial(" + numericId(node) + ");");
    Line("main." + name + " = material;");
    for (const CommandTable::Attribute& rule : commands_.Get("material").attributes) {
        const pugi::xml_attribute attribute = node.attribute(rule.name.c_str());
        if (!attribute || !L::IsIdentifier(rule.name)) continue;
        Line("material." + rule.name + "=" + values_.ParseParamValue(node, rule.name, attribute.value()) + ";");
    }
}

// ---------------------------------------------------------------- sound and multiplayer

void ScriptParser::ParseLoadSound(pugi::xml_node node)
{
    // File and name are quoted as written and not resolved as values. The `in` test lets the
    // program pass over this command in an engine without `mySound`.
    Line("if ('mySound' in engine) {");
    Line("engine.mySound.LoadSound(" + L::Quoted(raw(node, "fileName")) + ", " + L::Quoted(raw(node, "name")) + ");");
    Line("}");
}

void ScriptParser::ParsePlaySound(pugi::xml_node node)
{
    // The fallback serves both a missing parameter and one that reads as no number, so a volume of
    // `loud` is played as 1.
    const auto number = [node](std::string_view name, std::string_view fallback) {
        return L::NumberOr(ScriptValues::GetParamDefault(node, name, fallback), fallback);
    };
    // An `infiniteLoop` of exactly `1` wins over `loops` and is passed as -1.
    const std::string loops =
        ScriptValues::GetParamDefault(node, "infiniteLoop", "0") == "1" ? "-1" : number("loops", "0");
    // The engine receives these by position, so their order is part of the call.
    const std::vector<std::string> values{number("volume", "1"),
                                          number("startTime", "0"),
                                          loops,
                                          number("allowMultiple", "0"),
                                          number("allowInterrupt", "1"),
                                          number("fadeIn", "0"),
                                          number("fadeInDuration", "1000"),
                                          number("fadeOut", "0"),
                                          number("fadeOutDuration", "1000")};
    Line("if ('mySound' in engine) {");
    Line("engine.mySound.PlaySound(" + L::Quoted(raw(node, "name")) + ", " + join(values, ", ") + ");");
    Line("}");
}

void ScriptParser::ParseConnect(pugi::xml_node node)
{
    const std::string ip = ScriptValues::GetParamDefault(node, "ip", "");
    // Both settings are fixed during translation: a text that reads as no number gives 1 and 16.
    const std::string autoRooms = L::NumberOr(ScriptValues::GetParamDefault(node, "autoRooms", "1"), "1");
    const std::string maxConnections = L::NumberOr(ScriptValues::GetParamDefault(node, "maxConnections", "16"), "16");
    Line("if ('multiplayer' in engine) {");
    Line("engine.multiplayer.Connect(" + L::DoubleQuoted(ip) + ", " + autoRooms + ", " + maxConnections + ");");
    Line("}");
}

void ScriptParser::ParseDisconnect(pugi::xml_node)
{
    Line("if ('multiplayer' in engine) {");
    Line("engine.multiplayer.Disconnect();");
    Line("}");
}

// Hands an object to the multiplayer service and leaves it to the engine to call its `init`, which
// holds the children's code. `preInit` runs at once, so the parent is stored before a first event
// can arrive.
void ScriptParser::ParseMultiplayerHandler(pugi::xml_node node)
{
    const std::string command = GetCommandName(node);
    const std::string c = GetClassName(node);
    Line(c + " = new Object();");
    Line(c + ".id = " + L::Quoted(idOf(node)) + ";");
    Line(c + ".preInit = function(_parent){");
    Line("this.parent = _parent;");
    Line("}");
    if (command == "onmessagereceive") {
        OpenFunction(c + ".init = ", "obj");
        // Stored ahead of the children's code, so the commands in the handler can already read the
        // new message.
        Line("engine.multiplayer.lastMessage = obj;");
    } else {
        OpenFunction(c + ".init = ", "");
    }
    ParseXmlNodeChilds(node);
    CloseFunction();
    Line(c + ".preInit(this);");
    Line("if ('multiplayer' in engine) {");
    // Connect handlers are added through a call. The other two kinds are assigned to a single
    // member, so the last handler in the program replaces earlier ones.
    if (command == "onconnect")
        Line("engine.multiplayer.addOnConnectEvent(" + c + ");");
    else if (command == "ondisconnect")
        Line("engine.multiplayer.onDisconnect = " + c + ";");
    else
        Line("engine.multiplayer.onMessageReceive = " + c + ";");
    Line("}");
}

void ScriptParser::ParseSetPlayerScore(pugi::xml_node node)
{
    Line("if ('multiplayer' in engine) {");
    Line("engine.multiplayer.setPlayerScore(" + values_.Value(node, "score") + ");");
    Line("}");
}

void ScriptParser::ParseSendMessage(pugi::xml_node node)
{
    const std::string subject = raw(node, "subject", "");
    // Chat and scores travel under these subjects.
    if (subject == "_chat" || subject == "_score") throw InvalidNode{};
    Line("if ('multiplayer' in engine) {");
    // Subject and message are resolved as values, while the receiving player is quoted as written;
    // without one the call gets the string 'null'.
    Line("engine.multiplayer.SendMessage(" + values_.Value(node, "subject") + ", " + values_.Value(node, "message") +
         ", " + L::Quoted(raw(node, "toPlayer")) + ");");
    Line("}");
}

}  // namespace torvane
