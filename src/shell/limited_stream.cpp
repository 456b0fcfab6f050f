// See limited_stream.h. GIO has no public "limited" stream, so this is the
// smallest GInputStream subclass that does it: only read and close are
// overridden; GIO's defaults build the async and skip variants on them.
#include "shell/limited_stream.h"

#include <algorithm>

namespace stackmere::shell {
namespace {

struct LimitedStream {
  GInputStream parent_instance;
  GInputStream* base;
  uint64_t remaining;
};

struct LimitedStreamClass {
  GInputStreamClass parent_class;
};

GType limited_stream_get_type();
#define SM_LIMITED_STREAM(obj) (reinterpret_cast<LimitedStream*>(obj))

G_DEFINE_TYPE(LimitedStream, limited_stream, G_TYPE_INPUT_STREAM)

gssize limited_read(GInputStream* stream, void* buffer, gsize count, GCancellable* cancellable, GError** error) {
  LimitedStream* self = SM_LIMITED_STREAM(stream);
  if (self->remaining == 0) return 0;
  gsize want = static_cast<gsize>(std::min<uint64_t>(count, self->remaining));
  gssize n = g_input_stream_read(self->base, buffer, want, cancellable, error);
  if (n > 0) self->remaining -= static_cast<uint64_t>(n);
  return n;
}

gboolean limited_close(GInputStream* stream, GCancellable* cancellable, GError** error) {
  return g_input_stream_close(SM_LIMITED_STREAM(stream)->base, cancellable, error);
}

void limited_finalize(GObject* object) {
  g_clear_object(&SM_LIMITED_STREAM(object)->base);
  G_OBJECT_CLASS(limited_stream_parent_class)->finalize(object);
}

void limited_stream_class_init(LimitedStreamClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = limited_finalize;
  G_INPUT_STREAM_CLASS(klass)->read_fn = limited_read;
  G_INPUT_STREAM_CLASS(klass)->close_fn = limited_close;
}

void limited_stream_init(LimitedStream* self) {
  self->base = nullptr;
  self->remaining = 0;
}

}  // namespace

GInputStream* limited_input_stream_new(GInputStream* base, uint64_t limit) {
  auto* self = static_cast<LimitedStream*>(g_object_new(limited_stream_get_type(), nullptr));
  self->base = G_INPUT_STREAM(g_object_ref(base));
  self->remaining = limit;
  return G_INPUT_STREAM(self);
}

}  // namespace stackmere::shell
