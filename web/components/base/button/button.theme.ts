import { tv, type VariantProps } from 'tailwind-variants'

// Each row of `compoundVariants` is one colour of one variant; a new colour is a new row.
export const buttonTheme = tv({
  slots: {
    // The height is a minimum and the width at most the container's: in a narrow column the
    // title wraps inside the button instead of spilling out of it.
    base: 'focus inline-flex w-fit max-w-full shrink-0 items-center justify-between disabled:cursor-not-allowed disabled:opacity-50',
    title: '',
    icon: '',
    content: '',
  },
  variants: {
    variant: {
      solid: { base: 'shadow-md hover:shadow-lg', title: 'text-white', icon: 'text-white' },
      filled: { base: 'shadow-sm hover:shadow-lg', title: 'dark:text-white', icon: 'dark:text-white' },
      outline: { base: 'outline outline-1 hover:outline-2 hover:shadow-lg dark:hover:outline-white' },
      ghost: { base: 'bg-transparent outline-0 hover:outline hover:outline-1' },
    },
    color: { neutral: '', primary: '', accent: '', destructive: '', positive: '' },
    size: {
      lg: { base: 'm-1 min-h-12 rounded-lg px-5 py-3 text-lg font-semibold' },
      md: { base: 'm-0.5 min-h-9 rounded-md px-3.5 py-2' },
      sm: { base: 'min-h-7 rounded-md px-2.5 py-1.5 font-normal' },
      xs: { base: 'min-h-5 rounded-xs px-1 py-0.5 text-sm font-normal' },
      letter: { base: 'min-h-9 rounded-xs p-0.5 font-normal' },
    },
    iconOrientation: {
      none: '',
      left: { icon: 'mr-0.5' },
      right: { icon: 'ml-0.5' },
      only: '',
    },
  },
  compoundVariants: [
    { variant: 'solid', color: 'neutral', class: { base: 'bg-gray-700 dark:bg-gray-900' } },
    { variant: 'solid', color: 'primary', class: { base: 'bg-primary-700 dark:bg-primary-900' } },
    { variant: 'solid', color: 'accent', class: { base: 'bg-accent-700 dark:bg-accent-900' } },
    { variant: 'solid', color: 'destructive', class: { base: 'bg-destructive-700 dark:bg-destructive-900' } },
    { variant: 'solid', color: 'positive', class: { base: 'bg-positive-700 dark:bg-positive-900' } },
    { variant: 'filled', color: 'neutral', class: { base: 'bg-gray-400 dark:bg-gray-700' } },
    { variant: 'filled', color: 'primary', class: { base: 'bg-primary-400 dark:bg-primary-700' } },
    { variant: 'filled', color: 'accent', class: { base: 'bg-accent-400 dark:bg-accent-700' } },
    { variant: 'filled', color: 'destructive', class: { base: 'bg-destructive-400 dark:bg-destructive-700' } },
    { variant: 'filled', color: 'positive', class: { base: 'bg-positive-400 dark:bg-positive-700' } },
    {
      variant: 'outline', color: 'neutral',
      class: { base: 'bg-gray-200 text-gray-900 outline-gray-700 dark:bg-gray-800 dark:text-gray-300', title: 'text-gray-950 dark:text-gray-200', icon: 'text-gray-950 dark:text-gray-200' },
    },
    {
      variant: 'outline', color: 'primary',
      class: { base: 'bg-primary-200 text-primary-900 outline-primary-700 dark:bg-primary-800 dark:text-gray-300', title: 'text-primary-950 dark:text-primary-200', icon: 'text-primary-950 dark:text-primary-200' },
    },
    {
      variant: 'outline', color: 'accent',
      class: { base: 'bg-accent-200 text-accent-900 outline-accent-700 dark:bg-accent-800 dark:text-gray-300', title: 'text-accent-950 dark:text-accent-200', icon: 'text-accent-950 dark:text-accent-200' },
    },
    {
      variant: 'outline', color: 'destructive',
      class: { base: 'bg-destructive-200 text-destructive-900 outline-destructive-700 dark:bg-gray-800 dark:text-destructive-300', title: 'text-destructive-950 dark:text-destructive-200', icon: 'text-destructive-950 dark:text-destructive-200' },
    },
    {
      variant: 'outline', color: 'positive',
      class: { base: 'bg-positive-200 text-positive-900 outline-positive-700 dark:bg-gray-800 dark:text-positive-300', title: 'text-positive-950 dark:text-positive-200', icon: 'text-positive-950 dark:text-positive-200' },
    },
    { variant: 'ghost', color: 'neutral', class: { base: 'outline-gray-500 dark:outline-gray-200', title: 'text-gray-600 dark:text-accent-50', icon: 'text-gray-600 dark:text-accent-50' } },
    { variant: 'ghost', color: 'primary', class: { base: 'outline-primary-500 dark:outline-primary-200', title: 'text-primary-600 dark:text-primary-100', icon: 'text-primary-600 dark:text-primary-100' } },
    { variant: 'ghost', color: 'accent', class: { base: 'outline-accent-500 dark:outline-accent-200', title: 'text-accent-600 dark:text-accent-50', icon: 'text-accent-600 dark:text-accent-50' } },
    { variant: 'ghost', color: 'destructive', class: { base: 'outline-destructive-500 dark:outline-destructive-200', title: 'text-destructive-600 dark:text-destructive-50', icon: 'text-destructive-600 dark:text-destructive-50' } },
    { variant: 'ghost', color: 'positive', class: { base: 'outline-positive-500 dark:outline-positive-200', title: 'text-positive-600 dark:text-positive-50', icon: 'text-positive-600 dark:text-positive-50' } },
  ],
  defaultVariants: { variant: 'solid', size: 'md', color: 'neutral', iconOrientation: 'none' },
})

export type ButtonVariants = VariantProps<typeof buttonTheme>
