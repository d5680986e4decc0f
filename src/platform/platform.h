// The services the machine runs on: a 640x480 screen of colour indices shown
// through a VGA-style palette, the speaker, millisecond delays, the clock, the
// mouse driver, the pacing of the main loop and the trace of what happened.
//
// Two backends implement it, chosen at run time by start(): `window` (a real
// desktop window with sound) and `headless` (memory only, virtual time, driven
// by a script); a build for the web has a third and only that one, `browser`
// (the machine in a web page). The machine only ever calls into this header;
// nothing here calls back into the machine.
#pragma once

#include <cstdint>

namespace plat {

constexpr int screen_width = 640;
constexpr int screen_height = 480;

// ---------------------------------------------------------------------------
// Choosing and starting a backend

enum class backend_kind { window, headless, browser };

// Where a push button sits, for the script's `push LABEL` and for a backend
// that works buttons by keys or lays its own controls over them: the label
// exactly as printed on the button (code page 437), the centre of its face,
// and the face itself, both corners included.
struct button_spot {
  const char *label;
  int16_t x, y;
  int16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

struct config {
  backend_kind backend = backend_kind::window;
  // window
  int scale = 0;  // whole multiple of 640x480; 0 = the largest that fits
  bool fullscreen = false;
  bool sharp = true;  // other sizes: a whole multiple, then linear filtering; else nearest
  // headless
  const char *script_path = nullptr;  // "-" = standard input; null = empty script
  const char *script_text = nullptr;  // the script itself, in place of script_path
  const char *trace_path = nullptr;   // null = no trace
  const char *record_path = nullptr;  // the session as a script that replays it; null = none
  const char *wav_path = nullptr;     // null = no sound capture
  const char *gif_path = nullptr;     // null = no picture capture
  int clock_seconds = -1;             // time of day to start at; -1 = local time
  bool no_mouse = false;
  // The buttons, for the script's `push` and the keys; kept until finish().
  const button_spot *spots = nullptr;
  int nspots = 0;
  // The machine's own sound switch (1 on, 0 off), for a backend whose one key
  // works On or Off, whichever would change it; null when there is none.
  const int16_t *sound_switch = nullptr;
};

// The first thing the program does: a write to a pipe nobody reads fails
// (EPIPE) instead of ending the program without a word, and standard input,
// output and error are kept open (on /dev/null where one was closed) so that
// no file of the run takes one's place. False when standard output was
// closed: what the program prints there is lost.
bool prepare_process();

// Prepares the chosen backend before anything is drawn: reads and checks the
// whole script, checks that no file of the run is another, opens the trace
// and the captures, reaches the display and the audio device. Returns 0 when
// the machine may run; otherwise it has written one line naming the problem
// on stderr, touched no file, and returns the exit status to end with (2).
int start(const config &cfg);

// Whether this build has a backend of this kind: a build without SDL2 has no
// window, a build for the web only the page.
bool has_backend(backend_kind kind);

// Finishes the trace, the recording and the captures. Called once at the
// end, after closegraph(), whichever way the program ends. Returns the exit
// status to end with: 1 when a file of the run could not be written in full,
// else 128 + the number of the signal (SIGTERM, SIGINT, SIGHUP) that ended the
// run, else 1 when the script was a recording and the run did not end with
// its passes and picture, else 0.
// Each but the signal comes after one line on stderr.
int finish();

// True once the window has been closed, the script has run out, a signal has
// asked the run to end or a file of the run could not be written: the machine
// ends as after QUIT!!. After a signal or a failed write delay() returns at
// once.
bool closed();

// ---------------------------------------------------------------------------
// Graphics: 640x480 colour indices 0-15. Every operation clips to the screen;
// rectangles and lines include both ends.

struct palettetype {
  uint8_t size;
  int8_t colors[16];  // the hardware colour (0-63) behind each colour index
};

// Opens the screen (the window, or the memory screen) cleared to colour 0 with
// the default palette, drawing colour 15 and solid fill in colour 15.
void initgraph(int *driver, int *mode, const char *path);
void closegraph();

void getpalette(palettetype *pal);
// Hardware colour n (0-63) shows as red, green, blue (levels 0-63) from now
// on, at once also where it is already drawn.
void setrgbpalette(int n, int red, int green, int blue);

void setcolor(int colour);                   // lines, outlines and text
void setfillstyle(int pattern, int colour);  // pattern 1 solid, 9 interleave
void bar(int left, int top, int right, int bottom);
void rectangle(int left, int top, int right, int bottom);
void line(int x1, int y1, int x2, int y2);
void ellipse(int x, int y, int stangle, int endangle, int xradius, int yradius);
void fillellipse(int x, int y, int xradius, int yradius);
void floodfill(int x, int y, int border);
// 8x8 code page 437 text in the drawing colour; glyph pixels only.
void outtextxy(int x, int y, const char *text);
int textwidth(const char *text);
int textheight(const char *text);

// The colour index at (x, y); 0 off the screen.
int getpixel(int x, int y);
// The whole index buffer, row by row (640 x 480 bytes).
const uint8_t *screen_indices();
// The picture as it shows now, palette applied: 640 x 480 x 3 bytes of RGB.
void screen_rgb(uint8_t *rgb);
// The 8-bit RGB shown for colour index i now.
void index_rgb(int index, uint8_t rgb[3]);

// ---------------------------------------------------------------------------
// Speaker and delay

void sound(unsigned hz);  // a square wave until nosound()
void nosound();
// Returns after ms milliseconds; in the window it shows the picture if it
// changed and keeps the window responsive meanwhile.
void delay(unsigned ms);

// ---------------------------------------------------------------------------
// Clock: the local time of day plus an offset that stime() sets; the
// computer's own clock is never changed.

struct time {
  uint8_t ti_min;
  uint8_t ti_hour;
  uint8_t ti_hund;
  uint8_t ti_sec;
};

void gettime(struct time *t);
// Date and time in seconds; stores it in *t too when t is not null.
int32_t time(int32_t *t);
// Sets the date and time to *t, in the scale time() returns. Returns 0.
int stime(const int32_t *t);

// ---------------------------------------------------------------------------
// Mouse driver. The reset reports -1 when a pointer is there and 0 when not,
// and leaves the cursor hidden with the hide count at -1; each hide lowers the
// count, each show raises it but never above 0; the cursor shows only at 0.

int16_t mouse_reset();
void mouse_show();
void mouse_hide();
// Button bits (bit 0 left, bit 1 right) and the pointer in screen pixels.
void mouse_state(uint16_t *buttons, int16_t *x, int16_t *y);

// ---------------------------------------------------------------------------
// Pacing: called once at the top of every pass of the main loop, so that the
// loop runs 2,500 passes a second on average.

constexpr int passes_per_second = 2500;
void pace();

// After a pass the loop may say that the next `passes` passes will draw,
// sound and change nothing but its counters unless the mouse changes or the
// clock shows a new minute, so that a backend may let them go by in one
// burst once they are due. Without it any pass may act.
void idle_passes(uint32_t passes);

// ---------------------------------------------------------------------------
// Trace: one line per event, stamped with the time in milliseconds (virtual
// time when headless). Tones, palette changes and clock settings are traced
// here by the platform itself; the machine adds these two.

void trace_button(int code);
// effect is "message", "wipe", "scroll" or "reveal"; text is code page 437.
void trace_message(const char *effect, const char *text);

}  // namespace plat
