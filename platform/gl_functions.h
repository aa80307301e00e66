// The OpenGL entry points the GL renderer uses beyond OpenGL 1.1, looked up
// through the window's GetGLProcAddress once a context exists.
#pragma once
#include <GL/gl.h>
#include <GL/glext.h>
#include <type_traits>

// Each slot holds one entry point and stays null until LoadGlFunctions fills it. Even after a load
// that returned true, the two vertex-array slots may still be null.
struct GlFunctions {
  PFNGLCREATESHADERPROC CreateShader = nullptr;
  PFNGLSHADERSOURCEPROC ShaderSource = nullptr;
  PFNGLCOMPILESHADERPROC CompileShader = nullptr;
  PFNGLGETSHADERIVPROC GetShaderiv = nullptr;
  PFNGLDELETESHADERPROC DeleteShader = nullptr;
  PFNGLCREATEPROGRAMPROC CreateProgram = nullptr;
  PFNGLATTACHSHADERPROC AttachShader = nullptr;
  PFNGLBINDATTRIBLOCATIONPROC BindAttribLocation = nullptr;
  PFNGLLINKPROGRAMPROC LinkProgram = nullptr;
  PFNGLGETPROGRAMIVPROC GetProgramiv = nullptr;
  PFNGLUSEPROGRAMPROC UseProgram = nullptr;
  PFNGLDELETEPROGRAMPROC DeleteProgram = nullptr;
  PFNGLGETUNIFORMLOCATIONPROC GetUniformLocation = nullptr;
  PFNGLUNIFORM1IPROC Uniform1i = nullptr;
  PFNGLUNIFORM2FPROC Uniform2f = nullptr;
  PFNGLENABLEVERTEXATTRIBARRAYPROC EnableVertexAttribArray = nullptr;
  PFNGLVERTEXATTRIBPOINTERPROC VertexAttribPointer = nullptr;
  PFNGLGENBUFFERSPROC GenBuffers = nullptr;
  PFNGLBINDBUFFERPROC BindBuffer = nullptr;
  PFNGLBUFFERDATAPROC BufferData = nullptr;
  PFNGLBUFFERSUBDATAPROC BufferSubData = nullptr;
  PFNGLDELETEBUFFERSPROC DeleteBuffers = nullptr;
  PFNGLGENFRAMEBUFFERSPROC GenFramebuffers = nullptr;
  PFNGLBINDFRAMEBUFFERPROC BindFramebuffer = nullptr;
  PFNGLFRAMEBUFFERTEXTURE2DPROC FramebufferTexture2D = nullptr;
  PFNGLCHECKFRAMEBUFFERSTATUSPROC CheckFramebufferStatus = nullptr;
  PFNGLDELETEFRAMEBUFFERSPROC DeleteFramebuffers = nullptr;
  PFNGLBLITFRAMEBUFFERPROC BlitFramebuffer = nullptr;
  // Optional: a null result here does not fail the load, so any call through this slot or
  // BindVertexArray needs a null test first.
  PFNGLGENVERTEXARRAYSPROC GenVertexArrays = nullptr; // optional
  PFNGLBINDVERTEXARRAYPROC BindVertexArray = nullptr; // optional
};

// False when a required entry point is missing.
template <typename Lookup>
bool LoadGlFunctions(GlFunctions& f, Lookup lookup) {
  // Becomes false as soon as one required lookup comes back null, but loading goes on, so every
  // slot is written (possibly with null) before the function returns.
  bool ok = true;
  // The slot's own function-pointer type is deduced from the reference and the lookup's result is
  // cast to it. Lookup must therefore take a const char* and return something reinterpret_cast can
  // turn into a function pointer, such as the void* of GetGLProcAddress.
  auto get = [&](auto& slot, const char* name, bool required = true) {
    slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(lookup(name));
    if (!slot && required) ok = false;
  };
  get(f.CreateShader, "glCreateShader");
  get(f.ShaderSource, "glShaderSource");
  get(f.CompileShader, "glCompileShader");
  get(f.GetShaderiv, "glGetShaderiv");
  get(f.DeleteShader, "glDeleteShader");
  get(f.CreateProgram, "glCreateProgram");
  get(f.AttachShader, "glAttachShader");
  get(f.BindAttribLocation, "glBindAttribLocation");
  get(f.LinkProgram, "glLinkProgram");
  get(f.GetProgramiv, "glGetProgramiv");
  get(f.UseProgram, "glUseProgram");
  get(f.DeleteProgram, "glDeleteProgram");
  get(f.GetUniformLocation, "glGetUniformLocation");
  get(f.Uniform1i, "glUniform1i");
  get(f.Uniform2f, "glUniform2f");
  get(f.EnableVertexAttribArray, "glEnableVertexAttribArray");
  get(f.VertexAttribPointer, "glVertexAttribPointer");
  get(f.GenBuffers, "glGenBuffers");
  get(f.BindBuffer, "glBindBuffer");
  get(f.BufferData, "glBufferData");
  get(f.BufferSubData, "glBufferSubData");
  get(f.DeleteBuffers, "glDeleteBuffers");
  get(f.GenFramebuffers, "glGenFramebuffers");
  get(f.BindFramebuffer, "glBindFramebuffer");
  get(f.FramebufferTexture2D, "glFramebufferTexture2D");
  get(f.CheckFramebufferStatus, "glCheckFramebufferStatus");
  get(f.DeleteFramebuffers, "glDeleteFramebuffers");
  get(f.BlitFramebuffer, "glBlitFramebuffer");
  get(f.GenVertexArrays, "glGenVertexArrays", false);
  get(f.BindVertexArray, "glBindVertexArray", false);
  // False when any of the 28 required names is missing. A lookup that always gives nullptr, like
  // the headless window's, leaves every slot null and returns false.
  return ok;
}
