// The OpenGL renderer. It draws into an off-screen 1024 x 768 framebuffer
// object, so the back buffer keeps its pixels across flips as the software
// renderer's does, and shows it by scaling it into the window, letterboxed.
// The framebuffer object holds the frame top row first (GL's row 0 is the
// screen's top), so edges running exactly through pixel centres are decided
// as the software renderer decides them; the flip happens when it is shown.
// Draws are batched: consecutive calls with the same texture go out as one
// indexed list of quads (or of lines, or of point sprites).
//
// Most of a frame's cost on the calling thread is the driver's (with Mesa's
// llvmpipe, vertex work, triangle setup and binning run there), so vertices
// are small, quads take four of them, and showing a frame never copies it on
// the CPU: the frame is blitted into the window, and rather than copying the
// back buffer aside for ReadShown, the two targets swap roles when the next
// frame begins.
#include "platform/font.h"
#include "platform/gl_functions.h"
#include "platform/renderer.h"
#include "platform/types.h"
#include <SDL.h>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

const char* VertexShader = R"(#version 120
attribute vec2 aPos;
attribute vec2 aUv;
attribute vec3 aColor;
attribute vec4 aStyle; // alpha 0..256, kind, mode, point size
uniform vec2 uScreen;
varying vec4 vColor;
varying vec4 vUvKindMode;
void main() {
  gl_Position = vec4(aPos.x / uScreen.x * 2.0 - 1.0, aPos.y / uScreen.y * 2.0 - 1.0, 0.0, 1.0);
  vColor = vec4(aColor, aStyle.x / 256.0);
  vUvKindMode = vec4(aUv, aStyle.yz);
  gl_PointSize = aStyle.w;
}
)";

// Two programs from one source: pictures (kind 0, textured) and shapes
// (1: solid; 2: the ellipse filling the unit box; 3: the same ellipse drawn
// as a point sprite, with the box's size over the sprite's in place of
// texture coordinates). A software driver runs every branch of a shader
// for every pixel, so one program for both would sample a texture under
// every shape and test an ellipse under every picture. Kind and mode share
// a varying with the texture coordinates, as every varying adds to the
// triangle setup a software driver does on the calling thread.
// Every blend mode goes through the one blend function
// src + dst * (1 - src alpha), with the source premultiplied here: so the
// mode can change from one quad to the next without breaking the batch.
// The targets' alpha is never read (frames are shown and read as opaque),
// so it is written freely rather than masked, which would change the
// driver's fragment state around every clear.
// Mode 0 solid, 1 alpha test, 3 translucent, 4 additive.
const char* FragmentShader = R"(
uniform sampler2D uTexture;
varying vec4 vColor;
varying vec4 vUvKindMode;
void main() {
  vec2 uv = vUvKindMode.xy;
  float kind = vUvKindMode.z, mode = vUvKindMode.w;
#ifdef PICTURES
  vec4 c = texture2D(uTexture, uv) * vColor;
#else
  vec4 c = vColor;
  if (kind > 1.5) {
    vec2 d = kind > 2.5 ? (gl_PointCoord - vec2(0.5)) * uv : uv - vec2(0.5);
    if (dot(d, d) >= 0.25) discard;
  }
#endif
  if (mode < 0.5) {
    gl_FragColor = vec4(c.rgb, 1.0);
  } else if (mode < 1.5) {
    if (c.a < 0.5) discard;
    gl_FragColor = vec4(c.rgb, 1.0);
  } else if (mode < 3.5) {
    gl_FragColor = vec4(c.rgb * c.a, c.a);
  } else {
    gl_FragColor = vec4(c.rgb * c.a, 0.0);
  }
}
)";

enum Attribute { AttrPos, AttrUv, AttrColor, AttrStyle };
enum Shape : std::uint16_t { KindTextured, KindSolid, KindEllipse, KindEllipseSprite };

// 28 bytes: the tint as bytes, alpha (in 256ths, exact), kind, mode and
// point size as small integers.
struct Vertex {
  float x, y, u, v;
  std::uint8_t r, g, b, unused;
  std::uint16_t alpha, kind, mode, size;
};

// A box of texture coordinates; v0 belongs to the placement's v = 0 edge.
struct UvBox {
  float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
};

constexpr int MaxBatchVertices = 65536; // what 16-bit indices reach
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
    if (!MakeTarget(targets_[0]) || !MakeTarget(targets_[1]) || !MakeProgram()) {
      Stop();
      return false;
    }
    MakeGlyphAtlas();
    for (const Target& t : targets_) {
      BindTarget(t);
      ClearTarget(0);
    }
    back_ = 0;
    shownIsBack_ = false;
    BindTarget(Back());
    return true;
  }

  void Stop() override {
    if (!window_) return;
    for (auto& entry : textures_) glDeleteTextures(1, &entry.second);
    textures_.clear();
    bands_.clear();
    TakeReleasedImageSerials(); // nothing of theirs is kept any more
    if (atlas_) glDeleteTextures(1, &atlas_);
    for (Target& t : targets_) {
      if (t.framebuffer) gl_.DeleteFramebuffers(1, &t.framebuffer);
      if (t.texture) glDeleteTextures(1, &t.texture);
      t = Target{};
    }
    for (GLuint program : {shapeProgram_, pictureProgram_})
      if (program) gl_.DeleteProgram(program);
    for (GLuint* b : {&vertexBuffer_, &indexBuffer_})
      if (*b) gl_.DeleteBuffers(1, b);
    atlas_ = shapeProgram_ = pictureProgram_ = usedProgram_ = vertexBuffer_ = indexBuffer_ = 0;
    batch_.clear();
    window_ = nullptr;
  }

  void Clear(std::uint32_t rgb) override {
    Flush();
    LeaveShownFrame(false);
    ClearTarget(rgb);
  }

  void DrawImage(const ImageData& img, const Placement& where, bool filtered, const DrawParams& p) override {
    // Tiles scrolled off the frame cover no pixel centre; sending them would
    // still cost a texture change each.
    if (OffFrame(where)) return;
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
    const UvBox uv{u0 + nudgeU, nudgeV, u1 + nudgeU, 1 + nudgeV};
    if (img.serial < GlyphSerialBase && DrawInBands(img, where, uv, p, texture)) return;
    Begin(texture, GL_TRIANGLES);
    AddQuad(where, uv, p, KindTextured);
  }

  // Texels of alpha 0 leave the frame as it was under every blend mode but
  // the solid one, yet a software driver shades and blends each of their
  // pixels; terrain and foreground tiles are mostly such texels. An upright
  // picture is therefore drawn once per band of rows, the scissor keeping
  // each to the columns that may show. The quad stays whole, so each pixel
  // drawn gets the very texel and colour it got before, and the bands'
  // rows split the pixel rows between them, so none is drawn twice.
  bool DrawInBands(const ImageData& img, const Placement& w, const UvBox& uv, const DrawParams& p, GLuint texture) {
    if (w.axisUY != 0 || w.axisVX != 0 || ModeOf(p.blend) == 0) return false;
    const std::vector<Band>& bands = BandsOf(img);
    if (bands.size() == 1 && bands[0].r0 == 0 && bands[0].r1 == img.height && bands[0].c0 == 0 &&
        bands[0].c1 == img.width)
      return false;
    // The first pixel whose centre lies at or past a texel edge.
    const auto pixelX = [&](int column) {
      return int(std::ceil(w.originX + w.axisUX * w.width * column / img.width - 0.5));
    };
    const auto pixelY = [&](int row) {
      return int(std::ceil(w.originY + w.axisVY * w.height * row / img.height - 0.5));
    };
    Flush();
    LeaveShownFrame(true);
    glEnable(GL_SCISSOR_TEST);
    for (const Band& b : bands) {
      const int x0 = std::max(std::min(pixelX(b.c0), pixelX(b.c1)), 0);
      const int x1 = std::min(std::max(pixelX(b.c0), pixelX(b.c1)), width_);
      const int y0 = std::max(std::min(pixelY(b.r0), pixelY(b.r1)), 0);
      const int y1 = std::min(std::max(pixelY(b.r0), pixelY(b.r1)), height_);
      if (x0 >= x1 || y0 >= y1) continue;
      glScissor(x0, y0, x1 - x0, y1 - y0);
      Batch(texture, GL_TRIANGLES);
      AddQuad(w, uv, p, KindTextured);
      Flush();
    }
    glDisable(GL_SCISSOR_TEST);
    return true;
  }

  // Rows [r0, r1) of a picture and the columns [c0, c1) outside which every
  // texel within a row of them has alpha 0. They reach one texel further
  // than what shows, for filtering, the nudge and rounding.
  struct Band {
    int r0, r1, c0, c1;
  };
  static constexpr int BandRows = 32;

  const std::vector<Band>& BandsOf(const ImageData& img) {
    auto found = bands_.find(img.serial);
    if (found != bands_.end()) return found->second;
    std::vector<Band> bands;
    if (img.visibleFrom.size() != size_t(img.height) || img.visibleTo.size() != size_t(img.height))
      bands.push_back(Band{0, img.height, 0, img.width});
    else
      for (int r0 = 0; r0 < img.height; r0 += BandRows) {
        const int r1 = std::min(r0 + BandRows, img.height);
        int c0 = img.width, c1 = 0;
        for (int y = std::max(r0 - 1, 0); y < std::min(r1 + 1, img.height); ++y)
          if (img.visibleFrom[size_t(y)] < img.visibleTo[size_t(y)]) {
            c0 = std::min(c0, int(img.visibleFrom[size_t(y)]));
            c1 = std::max(c1, int(img.visibleTo[size_t(y)]));
          }
        if (c0 >= c1) continue;
        c0 = std::max(c0 - 1, 0);
        c1 = std::min(c1 + 1, img.width);
        Band* last = bands.empty() ? nullptr : &bands.back();
        if (last && last->r1 == r0 && last->c0 == c0 && last->c1 == c1) last->r1 = r1;
        else bands.push_back(Band{r0, r1, c0, c1});
      }
    return bands_[img.serial] = std::move(bands);
  }

  void FillBox(const Placement& where, bool ellipse, const DrawParams& p) override {
    if (OffFrame(where)) return;
    if (ellipse && AddEllipseSprite(where, p)) return;
    Begin(0, GL_TRIANGLES);
    AddQuad(where, UvBox{}, p, ellipse ? KindEllipse : KindSolid);
  }

  // Whether the placed box lies wholly beside the frame: pixel centres are
  // at half-integers, so a box ending at 0 or starting at the far edge
  // covers none.
  bool OffFrame(const Placement& p) const {
    double minX = p.originX, maxX = p.originX, minY = p.originY, maxY = p.originY;
    for (const auto& [cu, cv] : {std::pair{1, 0}, std::pair{0, 1}, std::pair{1, 1}}) {
      const double x = p.originX + p.axisUX * cu * p.width + p.axisVX * cv * p.height;
      const double y = p.originY + p.axisUY * cu * p.width + p.axisVY * cv * p.height;
      minX = std::min(minX, x);
      maxX = std::max(maxX, x);
      minY = std::min(minY, y);
      maxY = std::max(maxY, y);
    }
    return maxX <= 0 || maxY <= 0 || minX >= width_ || minY >= height_;
  }

  void Plot(int x, int y, const DrawParams& p) override {
    Placement where;
    where.originX = x;
    where.originY = y;
    where.width = where.height = 1;
    FillBox(where, false, p);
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
    Begin(0, GL_LINES);
    AddVertex(x0 + 0.5, y0 + 0.5, 0, 0, p, KindSolid);
    AddVertex(x1 + 0.5 + dx * extra, y1 + 0.5 + dy * extra, 0, 0, p, KindSolid);
  }

  void Present(bool vsync) override {
    Flush();
    DrawIntoWindow();
    window_->SwapGL(vsync);
    BindTarget(Back());
    shownIsBack_ = true;
  }

  bool ReadBack(std::uint32_t* pixels, int width, int height) override {
    return Read(Back(), pixels, width, height);
  }
  bool ReadShown(std::uint32_t* pixels, int width, int height) override {
    return Read(shownIsBack_ ? Back() : Shown(), pixels, width, height);
  }

 private:
  Target& Back() { return targets_[back_]; }
  Target& Shown() { return targets_[back_ ^ 1]; }

  // Sized, 8 bits a channel, so that the frame's storage is ours to say.
  // Given an unsized GL_RGBA with BGRA data, Mesa keeps the frame in BGRA
  // order, and llvmpipe draws into that through another path than into
  // RGBA: the same turned pictures came out a step apart in colour and whole
  // pixels apart on their edges. The price is that the 1:1 blit into a BGRA
  // window swaps bytes instead of copying rows.
  bool MakeTarget(Target& t) {
    glGenTextures(1, &t.texture);
    glBindTexture(GL_TEXTURE_2D, t.texture);
    SetSampling(GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width_, height_, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    gl_.GenFramebuffers(1, &t.framebuffer);
    gl_.BindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
    gl_.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.texture, 0);
    return gl_.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  }

  // Of the texture bound now.
  static void SetSampling(GLint filter) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  }

  void BindTarget(const Target& t) {
    gl_.BindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
    glViewport(0, 0, width_, height_);
  }

  GLuint Compile(GLenum kind, const char* header, const char* source) {
    const GLuint shader = gl_.CreateShader(kind);
    const char* parts[2] = {header, source};
    gl_.ShaderSource(shader, 2, parts, nullptr);
    gl_.CompileShader(shader);
    GLint ok = 0;
    gl_.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
      gl_.DeleteShader(shader);
      return 0;
    }
    return shader;
  }

  GLuint Link(GLuint vs, GLuint fs) {
    const GLuint program = gl_.CreateProgram();
    gl_.AttachShader(program, vs);
    gl_.AttachShader(program, fs);
    gl_.BindAttribLocation(program, AttrPos, "aPos");
    gl_.BindAttribLocation(program, AttrUv, "aUv");
    gl_.BindAttribLocation(program, AttrColor, "aColor");
    gl_.BindAttribLocation(program, AttrStyle, "aStyle");
    gl_.LinkProgram(program);
    GLint ok = 0;
    gl_.GetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
      gl_.DeleteProgram(program);
      return 0;
    }
    gl_.UseProgram(program);
    gl_.Uniform2f(gl_.GetUniformLocation(program, "uScreen"), float(width_), float(height_));
    gl_.Uniform1i(gl_.GetUniformLocation(program, "uTexture"), 0);
    return program;
  }

  bool MakeProgram() {
    const GLuint vs = Compile(GL_VERTEX_SHADER, "", VertexShader);
    const GLuint shapes = Compile(GL_FRAGMENT_SHADER, "#version 120\n", FragmentShader);
    const GLuint pictures = Compile(GL_FRAGMENT_SHADER, "#version 120\n#define PICTURES\n", FragmentShader);
    if (vs && shapes && pictures) {
      shapeProgram_ = Link(vs, shapes);
      pictureProgram_ = Link(vs, pictures);
    }
    for (GLuint shader : {vs, shapes, pictures})
      if (shader) gl_.DeleteShader(shader);
    if (!shapeProgram_ || !pictureProgram_) return false;
    usedProgram_ = pictureProgram_;
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    SetUpBuffers();
    glEnable(GL_VERTEX_PROGRAM_POINT_SIZE);
    glEnable(GL_POINT_SPRITE); // gl_PointCoord, in a compatibility context
    GLfloat sizes[2] = {1, 1};
    glGetFloatv(GL_ALIASED_POINT_SIZE_RANGE, sizes);
    maxSpriteSize_ = std::min(sizes[1], 65535.0f); // the vertex holds the size in 16 bits
    return true;
  }

  // One vertex buffer, refilled for each batch, and a fixed index buffer
  // that makes two triangles of every four vertices.
  void SetUpBuffers() {
    if (gl_.GenVertexArrays && gl_.BindVertexArray) {
      GLuint vao = 0;
      gl_.GenVertexArrays(1, &vao);
      gl_.BindVertexArray(vao);
    }
    std::vector<std::uint16_t> indices;
    indices.reserve(MaxBatchVertices / 4 * 6);
    for (int q = 0; q < MaxBatchVertices; q += 4)
      for (int corner : {0, 1, 2, 1, 3, 2}) indices.push_back(std::uint16_t(q + corner));
    gl_.GenBuffers(1, &indexBuffer_);
    gl_.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
    gl_.BufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(indices[0])), indices.data(),
                   GL_STATIC_DRAW);
    gl_.GenBuffers(1, &vertexBuffer_);
    gl_.BindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    gl_.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(MaxBatchVertices * sizeof(Vertex)), nullptr, GL_STREAM_DRAW);
    Attach(AttrPos, 2, GL_FLOAT, GL_FALSE, offsetof(Vertex, x));
    Attach(AttrUv, 2, GL_FLOAT, GL_FALSE, offsetof(Vertex, u));
    Attach(AttrColor, 3, GL_UNSIGNED_BYTE, GL_TRUE, offsetof(Vertex, r));
    Attach(AttrStyle, 4, GL_UNSIGNED_SHORT, GL_FALSE, offsetof(Vertex, alpha));
    batch_.reserve(MaxBatchVertices);
  }

  void Attach(Attribute a, GLint size, GLenum type, GLboolean normalized, size_t offset) {
    gl_.EnableVertexAttribArray(a);
    gl_.VertexAttribPointer(a, size, type, normalized, sizeof(Vertex), reinterpret_cast<const void*>(offset));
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
    SetSampling(filtered ? GL_LINEAR : GL_NEAREST);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
    return t;
  }

  // Textures of released pictures go before new ones are made, so a game
  // that reloads its pictures for every world does not pile them up.
  void DropReleasedTextures() {
    for (std::uint32_t serial : TakeReleasedImageSerials()) {
      bands_.erase(serial);
      for (std::uint64_t filtered = 0; filtered < 2; ++filtered) {
        auto found = textures_.find((std::uint64_t(serial) << 1) | filtered);
        if (found == textures_.end()) continue;
        glDeleteTextures(1, &found->second);
        textures_.erase(found);
      }
    }
  }

  GLuint TextureOf(const ImageData& img, bool filtered) {
    const std::uint64_t key = (std::uint64_t(img.serial) << 1) | (filtered ? 1 : 0);
    auto found = textures_.find(key);
    if (found != textures_.end()) return found->second;
    Flush(); // the pending batch may use a texture about to be dropped
    DropReleasedTextures();
    const GLuint t = Upload(img.pixels.data(), img.width, img.height, filtered);
    textures_[key] = t;
    return t;
  }

  // Starts or continues a batch of the game's drawing.
  void Begin(GLuint texture, GLenum primitive) {
    LeaveShownFrame(true);
    Batch(texture, primitive);
  }

  // Texture 0: shapes, drawn by the other program.
  void Batch(GLuint texture, GLenum primitive) {
    if (primitive != batchPrimitive_ || texture != batchTexture_ || batch_.size() + 4 > MaxBatchVertices) Flush();
    batchPrimitive_ = primitive;
    batchTexture_ = texture;
  }

  static std::uint16_t ModeOf(int blend) {
    switch (blend) {
      case BlendSolid: return 0;
      case BlendAlphaTest: return 1;
      case BlendAdditive: return 4;
      default: return 3; // translucent, and multiply drawn as translucent
    }
  }

  static Vertex Styled(const DrawParams& d, Shape kind) {
    Vertex v{};
    v.r = std::uint8_t(d.r);
    v.g = std::uint8_t(d.g);
    v.b = std::uint8_t(d.b);
    v.alpha = std::uint16_t(std::clamp(d.alpha, 0, 256));
    v.kind = kind;
    v.mode = ModeOf(d.blend);
    return v;
  }

  void AddVertex(double x, double y, float u, float v, const DrawParams& d, Shape kind) {
    Vertex vertex = Styled(d, kind);
    vertex.x = float(x);
    vertex.y = float(y);
    vertex.u = u;
    vertex.v = v;
    batch_.push_back(vertex);
  }

  // Corners in the order the index buffer expects: (0,0), (1,0), (0,1), (1,1).
  void AddQuad(const Placement& p, const UvBox& uv, const DrawParams& d, Shape kind) {
    Vertex v = Styled(d, kind);
    for (int corner = 0; corner < 4; ++corner) {
      const double cu = corner & 1, cv = corner >> 1;
      v.x = float(p.originX + p.axisUX * cu * p.width + p.axisVX * cv * p.height);
      v.y = float(p.originY + p.axisUY * cu * p.width + p.axisVY * cv * p.height);
      v.u = cu ? uv.u1 : uv.u0;
      v.v = cv ? uv.v1 : uv.v0;
      batch_.push_back(v);
    }
  }

  // An upright ellipse goes out as one point sprite: the driver sets up one
  // primitive instead of a quad's two triangles. The sprite reaches past
  // the box, so the ellipse test alone decides which pixels are in. GL drops
  // a point whose centre is off the frame, so such ellipses, and those too
  // big for a sprite, stay quads.
  bool AddEllipseSprite(const Placement& p, const DrawParams& d) {
    const double w = std::fabs(p.axisUX * p.width), h = std::fabs(p.axisVY * p.height);
    const double cx = p.originX + p.axisUX * p.width / 2, cy = p.originY + p.axisVY * p.height / 2;
    const double size = std::ceil(std::max(w, h)) + 2;
    if (p.axisUY != 0 || p.axisVX != 0 || !(w > 0 && h > 0) || size > maxSpriteSize_ || !(cx >= 0 && cx < width_) ||
        !(cy >= 0 && cy < height_))
      return false;
    Begin(0, GL_POINTS);
    Vertex v = Styled(d, KindEllipseSprite);
    v.x = float(cx);
    v.y = float(cy);
    v.u = float(size / w);
    v.v = float(size / h);
    v.size = std::uint16_t(size);
    batch_.push_back(v);
    return true;
  }

  void Flush() {
    if (batch_.empty()) return;
    const GLuint program = batchTexture_ ? pictureProgram_ : shapeProgram_;
    if (program != usedProgram_) gl_.UseProgram(program);
    usedProgram_ = program;
    // A batch without pictures leaves the texture as it is: changing it is
    // one of the dearer state changes in a software driver.
    if (batchTexture_) glBindTexture(GL_TEXTURE_2D, batchTexture_);
    gl_.BufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(batch_.size() * sizeof(Vertex)), batch_.data());
    const GLsizei count = GLsizei(batch_.size());
    if (batchPrimitive_ == GL_TRIANGLES) glDrawElements(GL_TRIANGLES, count / 4 * 6, GL_UNSIGNED_SHORT, nullptr);
    else glDrawArrays(batchPrimitive_, 0, count);
    batch_.clear();
    batchTexture_ = 0;
  }

  void ClearTarget(std::uint32_t rgb) {
    glClearColor(((rgb >> 16) & 255) / 255.0f, ((rgb >> 8) & 255) / 255.0f, (rgb & 255) / 255.0f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }

  // The first drawing after a flip goes into the other target, so the frame
  // just shown stays where it is for ReadShown without a copy. The game may
  // draw over the frame it showed, so the new back buffer takes a copy of
  // it, unless it is about to be cleared anyway.
  void LeaveShownFrame(bool keepPixels) {
    if (!shownIsBack_) return;
    shownIsBack_ = false;
    back_ ^= 1;
    if (keepPixels) {
      gl_.BindFramebuffer(GL_READ_FRAMEBUFFER, Shown().framebuffer);
      gl_.BindFramebuffer(GL_DRAW_FRAMEBUFFER, Back().framebuffer);
      gl_.BlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    BindTarget(Back());
  }

  // Scaled to fit and letterboxed, top row at the top. A blit rather than a
  // textured quad: it needs no blending and no shader, and at 1:1 the driver
  // may copy rows outright (the window's rows are stored top first, as the
  // frame's are, so the upside-down blit is a straight copy for it).
  void DrawIntoWindow() {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(SDL_GL_GetCurrentWindow(), &w, &h);
    if (w <= 0 || h <= 0) { w = width_; h = height_; }
    const double scale = std::min(double(w) / width_, double(h) / height_);
    const int dw = int(width_ * scale), dh = int(height_ * scale);
    const int x = (w - dw) / 2, y = (h - dh) / 2;
    gl_.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    gl_.BindFramebuffer(GL_READ_FRAMEBUFFER, Back().framebuffer);
    if (dw != w || dh != h) {
      // Only the bars: the frame covers the rest.
      glClearColor(0, 0, 0, 1);
      glEnable(GL_SCISSOR_TEST);
      for (const auto& [bx, by, bw, bh] : {std::array{0, 0, x, h}, std::array{x + dw, 0, w - x - dw, h},
                                          std::array{x, 0, dw, y}, std::array{x, y + dh, dw, h - y - dh}}) {
        if (bw <= 0 || bh <= 0) continue;
        glScissor(bx, by, bw, bh);
        glClear(GL_COLOR_BUFFER_BIT);
      }
      glDisable(GL_SCISSOR_TEST);
    }
    const bool exact = dw == width_ && dh == height_;
    gl_.BlitFramebuffer(0, 0, width_, height_, x, y + dh, x + dw, y, GL_COLOR_BUFFER_BIT,
                        exact ? GL_NEAREST : GL_LINEAR);
  }

  bool Read(const Target& t, std::uint32_t* pixels, int width, int height) {
    if (!window_ || width != width_ || height != height_) return false;
    Flush();
    gl_.BindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
    gl_.BindFramebuffer(GL_FRAMEBUFFER, Back().framebuffer);
    for (size_t i = 0; i < size_t(width) * height; ++i) pixels[i] |= 0xFF000000u;
    return true;
  }

  BackendWindow* window_ = nullptr;
  GlFunctions gl_;
  int width_ = 0, height_ = 0;
  Target targets_[2];
  int back_ = 0;
  double maxSpriteSize_ = 1;
  bool shownIsBack_ = false; // nothing drawn since the last flip
  GLuint shapeProgram_ = 0, pictureProgram_ = 0, usedProgram_ = 0;
  GLuint vertexBuffer_ = 0, indexBuffer_ = 0, atlas_ = 0;
  std::unordered_map<std::uint64_t, GLuint> textures_;
  std::unordered_map<std::uint32_t, std::vector<Band>> bands_;
  std::vector<Vertex> batch_;
  GLenum batchPrimitive_ = GL_TRIANGLES;
  GLuint batchTexture_ = 0;
};

} // namespace

Renderer* OpenGLRenderer() {
  static OpenGL renderer;
  return &renderer;
}
