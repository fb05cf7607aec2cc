/* A host X client (not a Windows program) that records what the X screen shows, as often
   as it can take it: every picture of the screen that differs from the one before is
   written to a file, as the rectangle that changed.

     screen_frames <output file> <stop file> [pause in microseconds between pictures]

   The first picture is the whole screen (its root window). From then on only what the
   windows mapped since show is taken (the top-level windows, children of the root, that
   were mapped after the first picture, where they stand now; through MIT-SHM): nothing
   else of the screen can show anything new that a test started after the first picture
   asked for. Until such a window is mapped no picture is taken.
   The file starts with "BVFRAMES", the screen's width and height (32-bit each); then
   records, each a 40-byte head: a tag of 4 characters, a 32-bit number, a 64-bit time in
   microseconds since the first picture, then left, top, width, height (32-bit each) and
   8 bytes of nothing; then the record's pixels, if any.
     "FRAM": a picture that differs from the one before; the number is the picture's
       among all those taken, the rectangle is what changed, and its pixels follow, row
       by row, 32-bit 0x00RRGGBB. The first record is one, with the whole screen: it is
       written (and flushed) before anything else, so a reader that has read it knows
       that the recording runs.
     "MAPD": a top-level window mapped (the number is its X window's id) at that place;
       no pixels.
     "DONE": the last record, once the stop file exists and one more picture was taken;
       the number is that of the pictures taken, the time the last one's, the left the
       longest time between two pictures in microseconds; no pixels.
   Every record is flushed as written. The program ends with 0 after "DONE", with 2 when
   the screen cannot be read so (no display, no MIT-SHM, not 32 bits per pixel) or the
   file cannot be written, saying why on standard error. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ipc.h>
#include <sys/select.h>
#include <sys/shm.h>
#include <time.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#define MAX_WINDOWS 64

static uint64_t now_us(void)
{
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (uint64_t)ts.tv_sec * 1000000u + (uint64_t)ts.tv_nsec / 1000u;
}

/* A window gone before it could be asked about (a BadWindow) is passed over. */
static int ignore_error(Display *display, XErrorEvent *error)
{
  (void)display;
  (void)error;
  return 0;
}

static int fail(const char *what)
{
  fprintf(stderr, "screen_frames: %s\n", what);
  return 2;
}

struct head {
  char tag[4];
  uint32_t number;
  uint64_t time_us;
  int32_t left, top, width, height;
  uint32_t spare[2];
};

static FILE *out;
static uint32_t *screen;  /* the picture as recorded so far */
static int width, height;

static int write_record(const char *tag, uint32_t number, uint64_t time_us, int left, int top, int w, int h,
                        int with_pixels)
{
  struct head record;
  int y;
  memset(&record, 0, sizeof record);
  memcpy(record.tag, tag, 4);
  record.number = number;
  record.time_us = time_us;
  record.left = left;
  record.top = top;
  record.width = w;
  record.height = h;
  if (fwrite(&record, sizeof record, 1, out) != 1)
    return -1;
  for (y = 0; with_pixels && y < h; ++y) {
    if (fwrite(screen + (size_t)(top + y) * width + left, 4, (size_t)w, out) != (size_t)w)
      return -1;
  }
  return fflush(out);
}

struct tracked {
  Window id;
  int x, y, w, h;
};
static struct tracked windows[MAX_WINDOWS];
static int window_count;

static struct tracked *find(Window id)
{
  int i;
  for (i = 0; i < window_count; ++i) {
    if (windows[i].id == id)
      return &windows[i];
  }
  return NULL;
}

static void forget(Window id)
{
  struct tracked *t = find(id);
  if (t)
    *t = windows[--window_count];
}

int main(int argc, char **argv)
{
  Display *display;
  Window root;
  XWindowAttributes attributes;
  XShmSegmentInfo shm;
  XImage *image = NULL;
  int image_w = 0, image_h = 0;
  uint32_t taken = 0;
  uint64_t start, last, longest = 0;
  long pause = argc > 3 ? strtol(argv[3], NULL, 10) : 1000;
  int stopping = 0;

  if (argc < 3)
    return fail("usage: screen_frames <output file> <stop file> [pause in microseconds]");
  display = XOpenDisplay(NULL);
  if (!display)
    return fail("the display (DISPLAY) cannot be opened");
  if (!XShmQueryExtension(display))
    return fail("the X server has no MIT-SHM");
  XSetErrorHandler(ignore_error);
  root = DefaultRootWindow(display);
  XGetWindowAttributes(display, root, &attributes);
  width = attributes.width;
  height = attributes.height;
  /* One segment as large as the screen; each picture's image is made over it. */
  image = XShmCreateImage(display, attributes.visual, (unsigned)attributes.depth, ZPixmap, NULL, &shm,
                          (unsigned)width, (unsigned)height);
  if (!image || image->bits_per_pixel != 32 || image->bytes_per_line != width * 4)
    return fail("the screen's picture is not 32 bits per pixel");
  shm.shmid = shmget(IPC_PRIVATE, (size_t)width * (size_t)height * 4, IPC_CREAT | 0600);
  if (shm.shmid < 0)
    return fail("no shared memory for the picture");
  shm.shmaddr = image->data = shmat(shm.shmid, NULL, 0);
  shm.readOnly = False;
  if (shm.shmaddr == (char *)-1 || !XShmAttach(display, &shm))
    return fail("the shared memory cannot be attached");
  /* Windows mapped from here on are seen. */
  XSelectInput(display, root, SubstructureNotifyMask);
  XSync(display, False);
  /* Removed once both sides let it go. */
  shmctl(shm.shmid, IPC_RMID, NULL);
  image_w = width;
  image_h = height;

  screen = malloc((size_t)width * (size_t)height * 4);
  out = fopen(argv[1], "wb");
  if (!screen || !out)
    return fail("the output file cannot be written");
  if (fwrite("BVFRAMES", 8, 1, out) != 1 || fwrite(&width, 4, 1, out) != 1 || fwrite(&height, 4, 1, out) != 1)
    return fail("the output file cannot be written");

  if (!XShmGetImage(display, root, image, 0, 0, AllPlanes))
    return fail("the screen cannot be read (XShmGetImage)");
  start = now_us();
  ++taken;
  memcpy(screen, image->data, (size_t)width * (size_t)height * 4);
  if (write_record("FRAM", taken, 0, 0, 0, width, height, 1) != 0)
    return fail("the output file cannot be written");
  /* The gaps between pictures are counted from here: the first record's writing is no gap. */
  last = now_us();

  for (;;) {
    int left = width, top = height, right = 0, bottom = 0, i;
    int changed_top = -1, changed_bottom = -1, changed_left = width, changed_right = -1, x, y;
    const uint32_t *now;
    uint64_t at;

    if (!stopping && access(argv[2], F_OK) == 0)
      stopping = 1;
    if (!stopping && pause > 0) {
      /* The pause ends early when the X server says something. */
      fd_set readable;
      struct timeval wait = {pause / 1000000, pause % 1000000};
      FD_ZERO(&readable);
      FD_SET(ConnectionNumber(display), &readable);
      if (XPending(display) == 0)
        select(ConnectionNumber(display) + 1, &readable, NULL, NULL, &wait);
    }
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == MapNotify && event.xmap.event == root) {
        XWindowAttributes a;
        struct tracked *t = find(event.xmap.window);
        if (!XGetWindowAttributes(display, event.xmap.window, &a))
          continue;
        if (!t && window_count < MAX_WINDOWS)
          t = &windows[window_count++];
        if (!t)
          continue;
        t->id = event.xmap.window;
        t->x = a.x;
        t->y = a.y;
        t->w = a.width + 2 * a.border_width;
        t->h = a.height + 2 * a.border_width;
        if (write_record("MAPD", (uint32_t)t->id, now_us() - start, t->x, t->y, t->w, t->h, 0) != 0)
          return fail("the output file cannot be written");
      } else if (event.type == ConfigureNotify && event.xconfigure.event == root) {
        struct tracked *t = find(event.xconfigure.window);
        if (t) {
          t->x = event.xconfigure.x;
          t->y = event.xconfigure.y;
          t->w = event.xconfigure.width + 2 * event.xconfigure.border_width;
          t->h = event.xconfigure.height + 2 * event.xconfigure.border_width;
        }
      } else if (event.type == UnmapNotify && event.xunmap.event == root) {
        forget(event.xunmap.window);
      } else if (event.type == DestroyNotify && event.xdestroywindow.event == root) {
        forget(event.xdestroywindow.window);
      }
    }
    for (i = 0; i < window_count; ++i) {
      /* Where it stands on the screen; one wholly off it (Wine's 1x1 windows at -1,-1) shows nothing. */
      const struct tracked *t = &windows[i];
      const int l = t->x < 0 ? 0 : t->x, tp = t->y < 0 ? 0 : t->y;
      const int r = t->x + t->w > width ? width : t->x + t->w, b = t->y + t->h > height ? height : t->y + t->h;
      if (l >= r || tp >= b)
        continue;
      if (l < left)
        left = l;
      if (tp < top)
        top = tp;
      if (r > right)
        right = r;
      if (b > bottom)
        bottom = b;
    }
    if (left >= right || top >= bottom) {
      /* Nothing mapped since the first picture: nothing to take, and no gap between pictures. */
      if (stopping)
        break;
      last = now_us();
      continue;
    }
    if (right - left != image_w || bottom - top != image_h) {
      char *data = image->data;
      /* The image's own parts only: the segment and its description stay. */
      image->data = NULL;
      image->obdata = NULL;
      XDestroyImage(image);
      image = XShmCreateImage(display, attributes.visual, (unsigned)attributes.depth, ZPixmap, data, &shm,
                              (unsigned)(right - left), (unsigned)(bottom - top));
      if (!image)
        return fail("no image for the picture");
      image_w = right - left;
      image_h = bottom - top;
    }
    if (!XShmGetImage(display, root, image, left, top, AllPlanes))
      return fail("the screen cannot be read (XShmGetImage)");
    at = now_us();
    if (at - last > longest)
      longest = at - last;
    last = at;
    ++taken;
    now = (const uint32_t *)image->data;
    for (y = 0; y < image_h; ++y) {
      const uint32_t *row = now + (size_t)y * (size_t)(image->bytes_per_line / 4);
      uint32_t *old = screen + (size_t)(top + y) * width + left;
      if (memcmp(row, old, (size_t)image_w * 4) == 0)
        continue;
      if (changed_top < 0)
        changed_top = y;
      changed_bottom = y;
      for (x = 0; x < changed_left; ++x) {
        if (row[x] != old[x]) {
          changed_left = x;
          break;
        }
      }
      for (x = image_w - 1; x > changed_right; --x) {
        if (row[x] != old[x]) {
          changed_right = x;
          break;
        }
      }
      memcpy(old, row, (size_t)image_w * 4);
    }
    if (changed_top >= 0 &&
        write_record("FRAM", taken, at - start, left + changed_left, top + changed_top,
                     changed_right - changed_left + 1, changed_bottom - changed_top + 1, 1) != 0)
      return fail("the output file cannot be written");
    if (stopping)
      break;
  }
  if (write_record("DONE", taken, last - start, (int)(longest > 0x7fffffff ? 0x7fffffff : longest), 0, 0, 0, 0) != 0)
    return fail("the output file cannot be written");
  fclose(out);
  XShmDetach(display, &shm);
  XCloseDisplay(display);
  return 0;
}
