/// <reference types="vite/client" />

declare const __BUILD_ID__: string
declare const __FEATURE_EXPERIMENTAL__: boolean

declare module '*.yml' {
  const messages: Record<string, unknown>
  export default messages
}
