import 'vue-router'

declare module 'vue-router' {
  interface RouteMeta {
    /** The layout to wrap the page in; `false` for none. */
    layout?: string | false
  }
}
export {}
