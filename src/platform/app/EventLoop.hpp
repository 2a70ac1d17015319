#pragma once

// Declared here, implemented by the app layer. Sketch of the surface every layer codes against:
//
//   enum class Repeating { No, Yes };
//   using TimerId = std::uint64_t;          // 0 is never a live timer
//
//   class EventLoop {
//   public:
//       explicit EventLoop(Clock& clock);
//       Clock& clock();
//       double nowMs() const;
//       TimerId setTimer(double delayMs, Repeating repeating, std::function<void()> fn);
//       void cancelTimer(TimerId id);      // unknown or finished ids are ignored
//       void post(std::function<void()> fn);   // runs on the next turn of the loop
//       ListenerId addFrameListener(std::function<void()> fn);
//       void removeFrameListener(ListenerId id);
//       // Anything escaping a callback is caught here and handed to this one handler.
//       void setUncaughtErrorHandler(std::function<void(std::exception_ptr)> fn);
//       void runDue();                     // due timers (in due order) and posted tasks
//       void advance(double ms);           // ManualClock only: moves time, firing timers on the way
//       void dispatchFrame();              // calls the frame listeners once
//       int run();                         // the real loop: events, timers, paced frames, until quit
//       void quit(int status = 0);
//   };
