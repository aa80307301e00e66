// The OpenGL renderer. It draws into an off-screen 1024 x 768 framebuffer
// object, so the back buffer keeps its pixels across flips as the software
// renderer's does, and shows it by scaling it into the window, letterboxed.
// The framebuffer object holds the frame top row first (GL's row 0 is the
// screen's top), so edges running exactly through pixel centres are decided
// as the software renderer decides them; the flip happens when it is shown.
// Draws are batched: consecutive calls with the same blend mode and texture
// go out as one vertex array.
#include "platform/font.h"
#include "platform/gl_functions.h"
#include "platform/renderer.h"
#include "platform/types.h"
#include <SDL.h>
#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

namespace {

const char* VertexShader = R"(#version 120
attribute vec2 aPos;
attribute vec2 aUv;
attribute vec4 aColor;
attribute float aKind;
attribute float aMode;
uniform vec2 uScreen;
varying vec2 vUv;
varying vec4 vColor;
varying float vKind;
varying float vMode;
void main() {
  gl_Position = vec4(aPos.x / uScreen.x * 2.0 - 1.0, aPos.y / uScreen.y * 2.0 - 1.0, 0.0, 1.0);
  vUv = aUv;
  vColor = aColor;
  vKind = aKind;
  vMode = aMode;
}
)";

// Kind 0: textured; 1: solid; 2: the ellipse filling the unit box.
// Every blend mode goes through the one blend function
// src + dst * (1 - src alpha), with the source premultiplied here: so the
// mode can change from one quad to the next without breaking the batch.
// Mode 0 solid, 1 alpha test, 3 translucent, 4 additive.
const char* FragmentShader = R"(#version 120
uniform sampler2D uTexture;
varying vec2 vUv;
varying vec4 vColor;
varying float vKind;
varying float vMode;
void main() {
  vec4 c = vColor;
  if (vKind < 0.5) {
    c = texture2D(uTexture, vUv) * vColor;
  } else if (vKind > 1.5) {
    vec2 d = vUv - vec2(0.5);
    if (dot(d, d) >= 0.25) discard;
  }
  if (vMode < 0.5) {
    gl_FragColor = vec4(c.rgb, 1.0);
  } else if (vMode < 1.5) {
    if (c.a < 0.5) discard;
    gl_FragColor = vec4(c.rgb, 1.0);
  } else if (vMode < 3.5) {
    gl_FragColor = vec4(c.rgb * c.a, c.a);
  } else {
    gl_FragColor = vec4(c.rgb * c.a, 0.0);
  }
}
)";

enum Attribute { AttrPos, AttrUv, AttrColor, AttrKind, AttrMode };
constexpr int FloatsPerVertex = 10;
constexpr std::uint32_t GlyphSerialBase = 0xFFFFFF00u;
constexpr int AtlasColumns = 256;

struct Target {
  GLuint framebuffer = 0;
  GLuint texture = 0;
};

class OpenGL final : public Renderer {
 public:
  WindowKind Kind() const override { return WindowKind::OpenGL; }

  bool Start(BackendWindow* window, int width, int height) override {
    window_ = window;
    width_ = width;
    height_ = height;
    if (!LoadGlFunctions(gl_, [window](const char* n) { return window->GetGLProcAddress(n); })) return false;
    if (!MakeTarget(back_) || !MakeTarget(shown_) || !MakeProgram()) {
      Stop();
      return false;
    }
    MakeGlyphAtlas();
    gl_.BindFramebuffer(GL_FRAMEBUFFER, shown_.framebuffer);
    ClearTarget(0);
    gl_.BindFramebuffer(GL_FRAMEBUFFER, back_.framebuffer);
    ClearTarget(0);
    return true;
  }

  void Stop() override {
    if (!window_) return;
    for (auto& entry : textures_) glDeleteTextures(1, &entry.second);
    textures_.clear();
    TakeReleasedImageSerials(); // nothing of theirs is kept any more
    if (atlas_) glDeleteTextures(1, &atlas_);
    for (Target* t : {&back_, &shown_}) {
      if (t->framebuffer) gl_.DeleteFramebuffers(1, &t->framebuffer);
      if (t->texture) glDeleteTextures(1, &t->texture);
      *t = Target{};
    }
    if (program_) gl_.DeleteProgram(program_);
    if (buffer_) gl_.DeleteBuffers(1, &buffer_);
    atlas_ = program_ = buffer_ = 0;
    batch_.clear();
    window_ = nullptr;
  }

  void Clear(std::uint32_t rgb) override {
    Flush();
    ClearTarget(rgb);
  }

  void DrawImage(const ImageData& img, const Placement& where, bool filtered, const DrawParams& p) override {
    // A pixel centre exactly on a texel boundary takes the texel after it in
    // the software renderer; a nudge of 1/256 texel makes GL agree.
    float nudgeU = 1.0f / 256 / float(img.width);
    const float nudgeV = 1.0f / 256 / float(img.height);
    float u0 = 0, u1 = 1;
    GLuint texture;
    if (img.serial >= GlyphSerialBase) {
      nudgeU /= AtlasColumns;
      texture = atlas_;
      const int column = int(img.serial - GlyphSerialBase);
      u0 = float(column) / AtlasColumns;
      u1 = float(column + 1) / AtlasColumns;
    } else {
      texture = TextureOf(img, filtered);
    }
    Begin(p.blend, texture);
    AddQuad(where, u0 + nudgeU, u1 + nudgeU, p, 0, nudgeV);
  }

  void FillBox(const Placement& where, bool ellipse, const DrawParams& p) override {
    Begin(p.blend, 0);
    AddQuad(where, 0, 1, p, ellipse ? 2.0f : 1.0f);
  }

  void Plot(int x, int y, const DrawParams& p) override {
    Placement where;
    where.originX = x;
    where.originY = y;
    where.width = where.height = 1;
    Begin(p.blend, 0);
    AddQuad(where, 0, 1, p, 1);
  }

  // GL draws a line between pixel centres without its end pixel (the
  // "diamond exit" rule); running it on a little past the end centre along
  // its longer axis adds that pixel, as WalkLine includes it.
  void DrawLine(int x0, int y0, int x1, int y1, bool includeEnd, const DrawParams& p) override {
    if (x0 == x1 && y0 == y1) {
      if (includeEnd) Plot(x0, y0, p);
      return;
    }
    const double dx = x1 - x0, dy = y1 - y0;
    const double major = std::max(std::fabs(dx), std::fabs(dy));
    const double extra = includeEnd ? 0.6 / major : 0.0;
    Begin(p.blend, 0, GL_LINES);
    AddVertex(x0 + 0.5, y0 + 0.5, 0, 0, p, 1);
    AddVertex(x1 + 0.5 + dx * extra, y1 + 0.5 + dy * extra, 0, 0, p, 1);
  }

  void Present(bool vsync) override {
    Flush();
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(SDL_GL_GetCurrentWindow(), &w, &h);
    if (w <= 0 || h <= 0) { w = width_; h = height_; }
    Blit(back_.framebuffer, shown_.framebuffer, 0, 0, width_, height_);
    gl_.BindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, w, h);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    const double scale = std::min(double(w) / width_, double(h) / height_);
    const int dw = int(width_ * scale), dh = int(height_ * scale);
    Blit(back_.framebuffer, 0, (w - dw) / 2, (h + dh) / 2, dw, -dh); // top row first: flip
    window_->SwapGL(vsync);
    gl_.BindFramebuffer(GL_FRAMEBUFFER, back_.framebuffer);
    glViewport(0, 0, width_, height_);
  }

  bool ReadBack(std::uint32_t* pixels, int width, int height) override {
    return Read(back_, pixels, width, height);
  }
  bool ReadShown(std::uint32_t* pixels, int width, int height) override {
    return Read(shown_, pixels, width, height);
  }

 private:
  bool MakeTarget(Target& t) {
    glGenTextures(1, &t.texture);
    glBindTexture(GL_TEXTURE_2D, t.texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width_, height_, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    gl_.GenFramebuffers(1, &t.framebuffer);
    gl_.BindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
    gl_.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.texture, 0);
    return gl_.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  }

  GLuint Compile(GLenum kind, const char* source) {
    const GLuint shader = gl_.CreateShader(kind);
    gl_.ShaderSource(shader, 1, &source, nullptr);
    gl_.CompileShader(shader);
    GLint ok = 0;
    gl_.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
      gl_.DeleteShader(shader);
      return 0;
    }
    return shader;
  }

  bool MakeProgram() {
    const GLuint vs = Compile(GL_VERTEX_SHADER, VertexShader);
    const GLuint fs = Compile(GL_FRAGMENT_SHADER, FragmentShader);
    if (!vs || !fs) return false;
    program_ = gl_.CreateProgram();
    gl_.AttachShader(program_, vs);
    gl_.AttachShader(program_, fs);
    gl_.BindAttribLocation(program_, AttrPos, "aPos");
    gl_.BindAttribLocation(program_, AttrUv, "aUv");
    gl_.BindAttribLocation(program_, AttrColor, "aColor");
    gl_.BindAttribLocation(program_, AttrKind, "aKind");
    gl_.BindAttribLocation(program_, AttrMode, "aMode");
    gl_.LinkProgram(program_);
    gl_.DeleteShader(vs);
    gl_.DeleteShader(fs);
    GLint ok = 0;
    gl_.GetProgramiv(program_, GL_LINK_STATUS, &ok);
    if (!ok) return false;
    gl_.UseProgram(program_);
    gl_.Uniform2f(gl_.GetUniformLocation(program_, "uScreen"), float(width_), float(height_));
    gl_.Uniform1i(gl_.GetUniformLocation(program_, "uTexture"), 0);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    SetUpVertexArrays();
    glViewport(0, 0, width_, height_);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE); // the frame stays opaque
    return true;
  }

  void SetUpVertexArrays() {
    if (gl_.GenVertexArrays && gl_.BindVertexArray) {
      GLuint vao = 0;
      gl_.GenVertexArrays(1, &vao);
      gl_.BindVertexArray(vao);
    }
    gl_.GenBuffers(1, &buffer_);
    gl_.BindBuffer(GL_ARRAY_BUFFER, buffer_);
    const GLsizei stride = FloatsPerVertex * sizeof(float);
    const int sizes[5] = {2, 2, 4, 1, 1};
    size_t offset = 0;
    for (int a = 0; a < 5; ++a) {
      gl_.EnableVertexAttribArray(GLuint(a));
      gl_.VertexAttribPointer(GLuint(a), sizes[a], GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(offset * sizeof(float)));
      offset += size_t(sizes[a]);
    }
  }

  // All 256 glyphs side by side in one texture, so text is one batch.
  void MakeGlyphAtlas() {
    std::vector<std::uint32_t> px(size_t(AtlasColumns) * FontAdvance * FontCellHeight, 0x00FFFFFFu);
    const int stride = AtlasColumns * FontAdvance;
    for (int c = 0; c < 256; ++c)
      for (int y = 0; y < FontCellHeight; ++y)
        for (int x = 0; x < FontAdvance; ++x)
          if (GlyphPixel(static_cast<unsigned char>(c), x, y))
            px[size_t(y) * stride + size_t(c) * FontAdvance + x] = 0xFFFFFFFFu;
    atlas_ = Upload(px.data(), stride, FontCellHeight, false);
  }

  GLuint Upload(const std::uint32_t* pixels, int w, int h, bool filtered) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    const GLint filter = filtered ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
    return t;
  }

  // Textures of released pictures go before new ones are made, so a game
  // that reloads its pictures for every world does not pile them up.
  void DropReleasedTextures() {
    for (std::uint32_t serial : TakeReleasedImageSerials())
      for (std::uint64_t filtered = 0; filtered < 2; ++filtered) {
        auto found = textures_.find((std::uint64_t(serial) << 1) | filtered);
        if (found == textures_.end()) continue;
        glDeleteTextures(1, &found->second);
        textures_.erase(found);
      }
  }

  GLuint TextureOf(const ImageData& img, bool filtered) {
    const std::uint64_t key = (std::uint64_t(img.serial) << 1) | (filtered ? 1 : 0);
    auto found = textures_.find(key);
    if (found != textures_.end()) return found->second;
    Flush(); // uploading binds textures under the pending batch
    DropReleasedTextures();
    const GLuint t = Upload(img.pixels.data(), img.width, img.height, filtered);
    textures_[key] = t;
    return t;
  }

  // Starts or continues a batch; texture 0 joins any batch.
  void Begin(int, GLuint texture, GLenum primitive = GL_TRIANGLES) {
    if (primitive != batchPrimitive_ || (texture && batchTexture_ && texture != batchTexture_)) Flush();
    batchPrimitive_ = primitive;
    if (texture) batchTexture_ = texture;
  }

  static float ModeOf(int blend) {
    switch (blend) {
      case BlendSolid: return 0;
      case BlendAlphaTest: return 1;
      case BlendAdditive: return 4;
      default: return 3; // translucent, and multiply drawn as translucent
    }
  }

  void AddVertex(double x, double y, float u, float v, const DrawParams& d, float kind) {
    const float a = std::clamp(d.alpha, 0, 256) / 256.0f;
    const float vertex[FloatsPerVertex] = {float(x), float(y), u, v, d.r / 255.0f, d.g / 255.0f, d.b / 255.0f,
                                           a, kind, ModeOf(d.blend)};
    batch_.insert(batch_.end(), vertex, vertex + FloatsPerVertex);
  }

  void AddQuad(const Placement& p, float u0, float u1, const DrawParams& d, float kind, float nudgeV = 0) {
    const float r = d.r / 255.0f, g = d.g / 255.0f, b = d.b / 255.0f;
    const float a = std::clamp(d.alpha, 0, 256) / 256.0f;
    const float mode = ModeOf(d.blend);
    auto corner = [&](double cu, double cv, float tu, float tv) {
      const float v[FloatsPerVertex] = {
          float(p.originX + p.axisUX * cu * p.width + p.axisVX * cv * p.height),
          float(p.originY + p.axisUY * cu * p.width + p.axisVY * cv * p.height), tu, tv, r, g, b, a, kind, mode};
      batch_.insert(batch_.end(), v, v + FloatsPerVertex);
    };
    const float v0 = nudgeV, v1 = 1 + nudgeV;
    corner(0, 0, u0, v0);
    corner(1, 0, u1, v0);
    corner(0, 1, u0, v1);
    corner(1, 0, u1, v0);
    corner(1, 1, u1, v1);
    corner(0, 1, u0, v1);
  }

  void Flush() {
    if (batch_.empty()) return;
    glBindTexture(GL_TEXTURE_2D, batchTexture_ ? batchTexture_ : atlas_);
    gl_.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(batch_.size() * sizeof(float)), batch_.data(), GL_STREAM_DRAW);
    glDrawArrays(batchPrimitive_, 0, GLsizei(batch_.size() / FloatsPerVertex));
    batch_.clear();
    batchTexture_ = 0;
  }

  void ClearTarget(std::uint32_t rgb) {
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(((rgb >> 16) & 255) / 255.0f, ((rgb >> 8) & 255) / 255.0f, (rgb & 255) / 255.0f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
  }

  void Blit(GLuint from, GLuint to, int x, int y, int w, int h) {
    gl_.BindFramebuffer(GL_READ_FRAMEBUFFER, from);
    gl_.BindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
    gl_.BlitFramebuffer(0, 0, width_, height_, x, y, x + w, y + h, GL_COLOR_BUFFER_BIT,
                        (w == width_ && h == height_) ? GL_NEAREST : GL_LINEAR);
  }

  bool Read(const Target& t, std::uint32_t* pixels, int width, int height) {
    if (!window_ || width != width_ || height != height_) return false;
    Flush();
    gl_.BindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
    gl_.BindFramebuffer(GL_FRAMEBUFFER, back_.framebuffer);
    for (size_t i = 0; i < size_t(width) * height; ++i) pixels[i] |= 0xFF000000u;
    return true;
  }

  BackendWindow* window_ = nullptr;
  GlFunctions gl_;
  int width_ = 0, height_ = 0;
  Target back_, shown_;
  GLuint program_ = 0, buffer_ = 0, atlas_ = 0;
  std::unordered_map<std::uint64_t, GLuint> textures_;
  std::vector<float> batch_;
  GLenum batchPrimitive_ = GL_TRIANGLES;
  GLuint batchTexture_ = 0;
};

} // namespace

Renderer* OpenGLRenderer() {
  static OpenGL renderer;
  return &renderer;
}
