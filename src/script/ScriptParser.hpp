#pragma once

#include <pugixml.hpp>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>
#include <cstdint>

#include "script/CommandTable.hpp"
#include "script/ScriptValues.hpp"
#include "script/TranslatorHost.hpp"
#include "script/XmlScript.hpp"

namespace torvane {

// The translator: turns one project document (the command tree under `Plintor`) into one
// program for the script engine. Every command's code stands in its own error guard; object,
// event, loop, time-out and function commands become code classes; objects and top-level ready
// commands are queued per level as code blocks for the block runner.
class ScriptParser : public XmlScript::Translator {
public:
    // A failure while translating; the message ends with the XML of the failing node and of each
    // enclosing node up to the root, innermost first, each after "\r\n".
    class TranslationError : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    // The schema document must outlive the translator.
    ScriptParser(TranslatorHost& host, const pugi::xml_document& schema);

    std::string ParseXML(pugi::xml_node root, bool isFullScript = true) override;
    std::string guid() const override { return guid_; }
    bool isFullScript() const { return isFullScript_; }

    // When true every emitted error handler also reports through the engine's `OnScriptError`.
    bool debug = false;

    static std::string GetCommandName(pugi::xml_node node) { return CommandTable::GetCommandName(node); }
    bool IsParentCmd(std::string_view command) { return commands_.Get(command).isParent; }
    bool ShowInEditor(std::string_view command) { return commands_.Get(command).showInEditor; }
    bool IsContainerCmd(std::string_view command) { return commands_.Get(command).container; }
    bool IsOnReady(pugi::xml_node node) { return values_.IsTopLevelOnReady(node); }
    bool IsValid(pugi::xml_node node, std::string_view command);

    ScriptValues& values() { return values_; }

    // After a translation, while its document lives: the command whose code holds line `line`
    // (1-based) of the program and the code block (the command whose function holds that code),
    // as "<Cmd .../>" texts without children; empty when no command's code holds the line.
    struct LineOwner {
        std::string block;
        std::string command;
    };
    LineOwner OwnerOfLine(std::size_t line) const;
    // A compiler error's message with the block that does not compile named in it, when the
    // message carries a line of the last program translated.
    std::string ExplainCompileError(const std::string& message) const;
    // Child code above this many characters of one function is split; the default stays far
    // below the script engine's limits (tests make it small to split small programs).
    void setChunkBytes(std::size_t bytes) { chunkBytes_ = bytes < 1 ? 1 : bytes; }

private:
    // Translation recurses once per nesting level, so a document deeper than
    // Utils::kMaxXmlDepth is refused before it can exhaust the stack.

    // Thrown by a handler that finds a text it cannot splice safely: the node is dropped with
    // its subtree, as a node that fails validation is.
    struct InvalidNode {};

    void ParseXmlNode(pugi::xml_node node);
    void ParseXmlNodeChilds(pugi::xml_node node);
    void Dispatch(pugi::xml_node node, const std::string& command);

    std::string GetCounter();
    // A code-class name; throws InvalidNode when the name is no identifier.
    std::string GetClassName(pugi::xml_node node, std::string_view prefix = "this.");
    std::string Target(pugi::xml_node node, std::string_view name);
    void CountBlock(const std::string& level);
    void EmitErrorHandler(pugi::xml_node node);
    void EmitReadyHead(pugi::xml_node node, const std::string& classRef);
    void EmitReadyTail(pugi::xml_node node, const std::string& classRef);
    std::string Position(pugi::xml_node node, std::string_view member);
    void Line(std::string_view text);
    // A function whose body holds commands: "head" "function(" params "){" ... "}". The code
    // between them is counted apart from the enclosing function's.
    void OpenFunction(const std::string& head, std::string_view params);
    void CloseFunction();
    // Child code that would outgrow one function of the script engine (its constant and
    // function tables) goes into functions of bounded size, called in place with the same
    // receiver and parameters; chunks of chunks when there are very many.
    struct Segment {
        std::size_t begin, end, direct;
    };
    void SplitIntoChunks(std::size_t frame, std::vector<Segment> segments);

    enum class GameOnly { No, Yes };
    enum class Spawn { No, Yes };

    // Command handlers.
    void ParseNothing(pugi::xml_node node);
    void ParseRoot(pugi::xml_node node);
    void ParseObject(pugi::xml_node node, bool is3D = true);
    void Parse2DObject(pugi::xml_node node);
    void ParseCustomVertices(pugi::xml_node node);
    void ParseAttributes(pugi::xml_node node);
    void ParseArray(pugi::xml_node node);
    void ParseSetArray(pugi::xml_node node);
    void ParseSave(pugi::xml_node node);
    void ParseLoad(pugi::xml_node node);
    void ParseEngineCommand(pugi::xml_node node);
    void EmitSettings(pugi::xml_node node, std::string_view command, std::string_view prefix, GameOnly gameOnly);
    void ParseCameraController(pugi::xml_node node);
    void ParseSetLevel(pugi::xml_node node);
    void ParseIncrementLevel(pugi::xml_node node);
    std::string ParseCondition(pugi::xml_node node, std::string_view left);
    void ParseIf(pugi::xml_node node);
    void ParseIfElse(pugi::xml_node node);
    void ParseTest(pugi::xml_node node);
    void ParseLoop(pugi::xml_node node);
    void ParseFor(pugi::xml_node node);
    // The `seconds` of a wait or a time-out: a number, or an expression that the program computes.
    std::string Seconds(pugi::xml_node node);
    void ParseWait(pugi::xml_node node);
    void ParseTimeOut(pugi::xml_node node);
    void ParseFunction(pugi::xml_node node);
    void ParseCall(pugi::xml_node node);
    void ParseOnReady(pugi::xml_node node);
    void ParseRestart(pugi::xml_node node);
    void ParseEvent(pugi::xml_node node);
    void ParseOnEvent(pugi::xml_node node);
    void EmitEvent(pugi::xml_node node, Spawn spawn);
    void ParseImpulse(pugi::xml_node node);
    void ParseAddRayCast(pugi::xml_node node);
    void ParseRotateTowards(pugi::xml_node node);
    void ParseAnimate(pugi::xml_node node);
    void ParseLoadAnimation(pugi::xml_node node);
    void ParseObjectCall(pugi::xml_node node);
    void ParseLight(pugi::xml_node node);
    void ParseMaterial(pugi::xml_node node);
    void ParseLoadSound(pugi::xml_node node);
    void ParsePlaySound(pugi::xml_node node);
    void ParseConnect(pugi::xml_node node);
    void ParseDisconnect(pugi::xml_node node);
    void ParseMultiplayerHandler(pugi::xml_node node);
    void ParseSendMessage(pugi::xml_node node);
    void ParseSetPlayerScore(pugi::xml_node node);

    CommandTable commands_;
    TranslatorHost& host_;
    ScriptValues values_;

    // Text of commands one function of the script engine may hold directly: at most one
    // constant per two characters, so far below its limit of 65535 constants and functions.
    static constexpr std::size_t kDefaultChunkBytes = 32 * 1024;

    struct Frame {
        std::string params;
        std::size_t direct = 0;    // characters emitted directly in this function
        std::size_t function = 0;  // its entry in functions_
    };
    struct Span {
        pugi::xml_node node;
        std::size_t firstLine, lastLine;
    };

    pugi::xml_node root_;
    std::string script_;
    std::size_t lines_ = 0;
    std::vector<Frame> frames_;
    std::vector<Span> spans_;      // each command's lines
    std::vector<Span> functions_;  // each function's lines, with the command that made it
    std::size_t chunkBytes_ = kDefaultChunkBytes;
    std::size_t currentSpan_ = SIZE_MAX;
    int counter_ = 1;
    std::map<std::string, int> blockNum_;
    std::string guid_;
    bool isFullScript_ = true;
};

}  // namespace torvane
