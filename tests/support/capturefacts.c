/* What the shell tests read from the capture files, through the libraries
 * that read them everywhere:
 *   capturefacts wav FILE   "RATE FIRST LAST FLIPS": the sample rate, the
 *                           first and last sample that is not silent
 *                           (counted from 1; 0 0 when all are), and the
 *                           sign changes between them
 *   capturefacts gif FILE X1 Y1 X2 Y2
 *                           "FRAMES TOTAL" (the frames, and their delays
 *                           added up, in hundredths of a second), then one
 *                           line a frame: "START DELAY CHANGES", when it
 *                           begins and how long it shows (hundredths), and
 *                           1 when it changes the colour of a pixel in the
 *                           rectangle X1,Y1-X2,Y2 (corners included), else 0
 * Exit status 1 when the file cannot be read as such. */
#include <gif_lib.h>
#include <sndfile.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int wav(const char *path) {
  SF_INFO info;
  memset(&info, 0, sizeof info);
  SNDFILE *f = sf_open(path, SFM_READ, &info);
  if (f == NULL || info.channels != 1) return 1;
  short block[4096];
  long long n = 0, first = 0, last = 0, flips = 0;
  int prev = 0;
  sf_count_t got;
  while ((got = sf_read_short(f, block, 4096)) > 0) {
    for (sf_count_t i = 0; i < got; i++) {
      n++;
      if (block[i] == 0) continue;
      if (first == 0) first = n;
      last = n;
      if (prev != 0 && (prev < 0) != (block[i] < 0)) flips++;
      prev = block[i];
    }
  }
  sf_close(f);
  printf("%d %lld %lld %lld\n", info.samplerate, first, last, flips);
  return 0;
}

static int gif(const char *path, int x1, int y1, int x2, int y2) {
  int error = 0;
  GifFileType *g = DGifOpenFileName(path, &error);
  if (g == NULL) return 1;
  if (DGifSlurp(g) != GIF_OK || g->SColorMap == NULL) {
    DGifCloseFile(g, &error);
    return 1;
  }
  int w = g->SWidth, h = g->SHeight;
  /* The picture as the frames so far make it, as RGB. */
  unsigned char *shown = calloc((size_t)w * h, 3);
  long long total = 0;
  for (int i = 0; i < g->ImageCount; i++) {
    GraphicsControlBlock control = {0, 0, 0, NO_TRANSPARENT_COLOR};
    DGifSavedExtensionToGCB(g, i, &control);
    total += control.DelayTime;
  }
  printf("%d %lld\n", g->ImageCount, total);
  long long start = 0;
  for (int i = 0; i < g->ImageCount; i++) {
    const SavedImage *im = &g->SavedImages[i];
    const GifImageDesc *d = &im->ImageDesc;
    const ColorMapObject *map = d->ColorMap != NULL ? d->ColorMap : g->SColorMap;
    GraphicsControlBlock control = {0, 0, 0, NO_TRANSPARENT_COLOR};
    DGifSavedExtensionToGCB(g, i, &control);
    int changes = 0;
    for (int y = 0; y < d->Height; y++) {
      for (int x = 0; x < d->Width; x++) {
        int px = d->Left + x, py = d->Top + y;
        if (px >= w || py >= h) continue;
        int index = im->RasterBits[(size_t)y * d->Width + x];
        if (index == control.TransparentColor || index >= map->ColorCount) continue;
        const GifColorType *c = &map->Colors[index];
        unsigned char *p = shown + ((size_t)py * w + px) * 3;
        int differs = p[0] != c->Red || p[1] != c->Green || p[2] != c->Blue;
        if (differs && px >= x1 && px <= x2 && py >= y1 && py <= y2) changes = 1;
        p[0] = c->Red;
        p[1] = c->Green;
        p[2] = c->Blue;
      }
    }
    printf("%lld %d %d\n", start, control.DelayTime, changes);
    start += control.DelayTime;
  }
  free(shown);
  DGifCloseFile(g, &error);
  return 0;
}

int main(int argc, char **argv) {
  if (argc == 3 && strcmp(argv[1], "wav") == 0) return wav(argv[2]);
  if (argc == 7 && strcmp(argv[1], "gif") == 0)
    return gif(argv[2], atoi(argv[3]), atoi(argv[4]), atoi(argv[5]), atoi(argv[6]));
  fprintf(stderr, "usage: capturefacts wav FILE | gif FILE X1 Y1 X2 Y2\n");
  return 1;
}
