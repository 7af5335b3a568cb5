import { tv, type VariantProps } from 'tailwind-variants'

export const listboxTheme = tv({
  slots: {
    // shrink-0: a long text beside the box must not squeeze it below its width.
    box: 'relative inline-block w-48 shrink-0 rounded-md',
    label: 'sr-only',
    button: 'focus flex w-full max-w-48 items-center justify-between bg-transparent text-left',
    // left-0: without it the list starts at the box's padding and sticks out on the right.
    options:
      'absolute left-0 z-10 mt-4 max-h-60 w-full overflow-auto rounded-xs border bg-white shadow-lg shadow-black dark:bg-gray-800',
    option: 'focus cursor-pointer px-4 py-2 hover:bg-gray-200 dark:hover:bg-gray-600',
  },
  variants: {
    variant: { filled: '', solid: { box: 'text-white' }, outline: { box: 'border border-gray-300 text-gray-900' }, ghost: { box: 'bg-transparent text-gray-700' } },
    color: { neutral: '', primary: '', accent: '' },
    active: { true: '', false: '' },
    size: {
      sm: { box: 'px-1.5 py-2 text-sm' },
      md: { box: 'px-2 py-2.5' },
      lg: { box: 'px-3 py-3 text-lg' },
      xl: { box: 'px-4 text-xl' },
    },
  },
  compoundVariants: [
    { variant: 'filled', color: 'neutral', class: { box: 'bg-gray-50 text-gray-900 dark:bg-gray-800 dark:text-white', option: 'bg-gray-50 dark:bg-gray-800' } },
    { variant: 'filled', color: 'primary', class: { box: 'bg-primary-100 text-primary-800' } },
    { variant: 'filled', color: 'accent', class: { box: 'bg-accent-100 text-gray-900' } },
    // Last, so its fill wins over the option colours above. Inside the option: a ring around it
    // would lie under its neighbours.
    { active: true, class: { option: 'bg-gray-200 text-gray-900 ring-4 ring-destructive-500 ring-inset dark:bg-gray-600 dark:text-white' } },
  ],
  defaultVariants: { variant: 'filled', color: 'neutral', size: 'md' },
})

export type ListboxVariants = VariantProps<typeof listboxTheme>
