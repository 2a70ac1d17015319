#pragma once

// Declared here, implemented by the js layer. Every bound class declares one table:
//
//   const js::ClassTable& MyMesh::classTable() const { return table(); }
//   const js::ClassTable& MyMesh::table() {
//       static const js::ClassTable t = js::ClassBuilder<MyMesh>("MyMesh", &MyObject::table())
//           .property("x", &MyMesh::x, &MyMesh::setX)        // getter and setter
//           .readOnly("guid", &MyMesh::guid)                  // getter only
//           .writeOnly("texture", &MyMesh::setTexture)        // setter only
//           .method("AddEventListener", &MyMesh::AddEventListener)
//           .method("Play", &MyMesh::Play)                    // marks Play as present
//           .build();
//       return t;
//   }
//
// Getters and setters and methods may be member function pointers or lambdas taking T& first.
// Arguments and results convert between Value and double, float, int, std::int32_t,
// std::uint32_t, bool, std::string, Value and pointers to ScriptObject subclasses (null when the
// value is not a live wrapper of that class), with the ECMAScript conversions. A method taking
// (T&, const CallArgs&) gets the raw arguments. A C++ exception thrown from any of them becomes
// a script error ("Error: what()") inside the calling script.
//
// The one table serves the Duktape prototype (accessors and methods under exactly these names),
// the `in` tests of generated code, the translator's prototype checks, tweens and multiplayer
// records (get and set by name through `getProperty` / `setProperty`).
